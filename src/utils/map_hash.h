#pragma once
// The content hash of a map folder, shared by start-up and the map archive.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

// Hash of "maps/<map_name>/" (see hash_map_folder); absent when
// "maps/<map_name>/map.tmx" cannot be looked up.
std::optional<std::string> map_hash(std::string_view map_name);

// MD5 over the concatenated MD5 digests of every file under `folder`, met
// depth first in the order the directory listing yields them (no sorting;
// symbolic links are not entered as folders), as 32 lower-case hex digits.
// Absent when "<folder>/map.tmx" cannot be looked up. Entries that cannot be
// listed or examined are skipped; a file that cannot be read stops the
// process (panic), since a partial hash would not match the archive.
std::optional<std::string> hash_map_folder(const std::filesystem::path& folder);

}  // namespace velmoran
