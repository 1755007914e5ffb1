#pragma once
// The content every new client receives before it can play: the nine
// `ConfigurationFile` texts (six settings files, the built-in skin and
// weapon-skin tables and the local kit), each compressed as raw DEFLATE.
// Loaded and compressed once at start-up, so a missing or unreadable file
// stops the start-up instead of a running server at a client's arrival.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "utils/expected.h"

namespace velmoran::modules::network {

// One content text: its `ConfigurationFile.ConfigType` number, where it came
// from (the file's path, or the built-in table's name) and its compressed bytes.
struct StartupContentFile {
  std::int32_t config_type = 0;
  std::string source;
  std::string compressed;
};

inline constexpr std::size_t kStartupContentCount = 9;

// The texts in the order a client receives them: ENTITIES (8), ITEMS (2),
// BUILD (0), CRAFT (1), UNLOCKED (3), SHOP (4), SKIN (5), WEAPON_SKIN (7), LOCALKIT (6).
struct StartupContent {
  std::array<StartupContentFile, kStartupContentCount> files;
};

// Reads every settings file from `config_dir`, or from "settings" when the
// file does not exist under `config_dir` (an existing but unreadable file is
// not retried there), checks it is UTF-8 text and compresses it. Fails with
// "Can't read Some(\"<path>\"): <error>" for the first file that can't be read.
Expected<StartupContent> load_startup_content(const std::filesystem::path& config_dir);

// Raw DEFLATE (RFC 1951, no zlib or gzip wrapper) at the default level.
std::string deflate_raw(std::string_view bytes);

// The built-in skin and weapon-skin tables (JSON texts). The program carries
// them enciphered and deciphers each once, on first use.
const std::string& builtin_skin_text();
const std::string& builtin_weapon_skin_text();

// The name a client knows a game event kind by (`EventStarted.kind`), kinds 0
// to 18; nothing for any other number.
std::optional<std::string_view> game_event_kind_name(std::uint32_t kind);

}  // namespace velmoran::modules::network
