#include "core/gameworld/web_command.h"

namespace velmoran::core::web_command {

bool web_command_secret_accepted(std::string_view server_secret, std::string_view posted) {
  if (server_secret.empty()) return false;
  // Every posted byte is compared with a byte of the server's secret, without
  // an early exit, and the lengths are compared alongside: the time taken
  // depends on the posted length alone.
  std::size_t diff = server_secret.size() ^ posted.size();
  for (std::size_t i = 0; i < posted.size(); ++i) {
    diff |= static_cast<unsigned char>(server_secret[i % server_secret.size()]) ^ static_cast<unsigned char>(posted[i]);
  }
  return diff == 0;
}

}  // namespace velmoran::core::web_command
