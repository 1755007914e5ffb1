#include "core/gameworld/web_command.h"

namespace velmoran::core::web_command {

bool web_command_secret_accepted(std::string_view server_secret, std::string_view posted) {
  if (server_secret.empty() || server_secret.size() != posted.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < posted.size(); ++i) {
    diff |= static_cast<unsigned char>(server_secret[i]) ^ static_cast<unsigned char>(posted[i]);
  }
  return diff == 0;
}

}  // namespace velmoran::core::web_command
