#include "modules/network/startup_content.h"

#include <zlib.h>

#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "modules/network/protos/wire.h"
#include "utils/text.h"
#include "utils/text_file.h"

namespace velmoran::modules::network {
namespace {

// Where each text comes from, in sending order: a settings file's name, or a
// built-in table (then `name` only labels it).
struct ContentSource {
  std::int32_t config_type;
  std::string_view name;
  const std::string& (*builtin)() = nullptr;
};

const ContentSource kContentSources[kStartupContentCount] = {
    {8, "entities.json"},
    {2, "items.json"},
    {0, "build.json"},
    {1, "craft.json"},
    {3, "unlocked.json"},
    {4, "shop.json"},
    {5, "built-in skins", builtin_skin_text},
    {7, "built-in weapon skins", builtin_weapon_skin_text},
    {6, "localkit.json"},
};

constexpr std::string_view kFallbackSettingsFolder = "settings";

bool is_utf8(std::string_view text) {
  return protos::is_valid_utf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The path as an optional text in the start-up error: Some("path"), or None
// when the path is not UTF-8.
std::string describe_path(const std::filesystem::path& path) {
  const std::string text = path.string();
  return optional_debug_text(is_utf8(text) ? std::optional<std::string_view>(text) : std::nullopt);
}

std::filesystem::path content_path(const std::filesystem::path& config_dir, std::string_view name) {
  std::filesystem::path path = config_dir / name;
  std::error_code error;
  // A path that can't be examined (it does not exist) falls back to the bundled settings.
  if (!std::filesystem::exists(path, error) || error) path = std::filesystem::path(kFallbackSettingsFolder) / name;
  return path;
}

}  // namespace

std::string deflate_raw(std::string_view bytes) {
  z_stream stream{};
  // Window bits -15: a raw stream without the zlib header and checksum.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // The buffer holds the bound for the whole input, so one call finishes the stream.
  if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

Expected<StartupContent> load_startup_content(const std::filesystem::path& config_dir) {
  StartupContent content;
  for (std::size_t i = 0; i < kStartupContentCount; ++i) {
    const ContentSource& source = kContentSources[i];
    StartupContentFile& file = content.files[i];
    file.config_type = source.config_type;
    if (source.builtin) {
      file.source = source.name;
      file.compressed = deflate_raw(source.builtin());
      continue;
    }
    const std::filesystem::path path = content_path(config_dir, source.name);
    auto text = read_text_file(path);
    if (!text) return fail(fmt::format("Can't read {}: {}", describe_path(path), text.error()));
    file.source = path.string();
    file.compressed = deflate_raw(*text);
  }
  return content;
}

std::optional<std::string_view> game_event_kind_name(std::uint32_t kind) {
  // The names clients know, spelling included ("IncreasedExpirience").
  static constexpr std::string_view kNames[] = {
      "IncreasedExpirience", "IncreasedCoins", "IncreasedDrop", "Halloween",  "Christmas",
      "GoldenCow",           "PotionShop",     "WeaponShop",    "ShieldShop", "PolarNight",
      "TreasureHunt",        "HotAfternoon",   "DarkNight",     "CrateHunt",  "Premium",
      "DaemonHunt",          "Sale",           "Easter",        "Casino",
  };
  if (kind >= std::size(kNames)) return std::nullopt;
  return kNames[kind];
}

}  // namespace velmoran::modules::network
