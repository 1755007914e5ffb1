#pragma once
// Map archive publishing: the map folder packed as "archives/<hash>.zip" for
// clients to download, and in relay mode the upload of that archive to the
// relay that offers it under the server's relay key.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "utils/expected.h"

namespace velmoran::core::gameworld {
struct GameWorld;
}

namespace velmoran::mapload {

// Where the relay offers this server: its public host and port and the relay key.
struct RelayAddress {
  std::string host;
  std::uint16_t port = 0;
  std::uint32_t relay_key = 0;
};

// Packs the folder into "<archive_dir>/<hash>.zip": one stored (uncompressed)
// entry per file and sub-folder (a link counts as what it points to, as in the
// map hash; linked folders are not entered), depth first with each folder before its
// contents (siblings by name), dated 1980-01-01 00:00:00, Unix modes 0100755
// for files and 040755 for folders. Returns the archive path. Errors carry the
// start-up messages ("Can't find map directory: ...", "Can't delete old map.",
// "Can't zip map directory", or the file-creation error).
Expected<std::string> write_map_archive(const std::string& map_dir, const std::string& hash,
                                        const std::string& archive_dir = "archives");

// The download link the relay offers: "http://<host>:<port>/by-key/<key>/archives/<hash>".
std::string relay_map_link(const RelayAddress& relay, const std::string& hash);

// Posts the archive to "http://<host>:<port>/by-key/<key>/upload_map" as a
// multipart form ("hash", then "content"), 30-second time-out. The response is
// not read. Error "Can't upload map." when no response arrives.
Expected<bool> upload_map_archive(const RelayAddress& relay, const std::string& hash,
                                  const std::vector<char>& archive);

// Relay-mode step: reads the archive back, prints "Map available on: <link>"
// on `out` and uploads it.
Expected<bool> publish_to_relay(const RelayAddress& relay, const std::string& hash, const std::string& archive_path,
                                std::ostream& out);

}  // namespace velmoran::mapload
