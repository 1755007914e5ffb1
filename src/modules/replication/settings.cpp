#include "modules/replication/settings.h"

#include <cctype>
#include <string>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::replication {

Expected<ReplicationMode> parse_replication_mode(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lowered == "all") return ReplicationMode::All;
  if (lowered == "owner") return ReplicationMode::Owner;
  if (lowered == "team") return ReplicationMode::Team;
  if (lowered == "noone") return ReplicationMode::Noone;
  return fail("Can't parse replication mode");
}

void read_replication_controller_component(ReplicationControllerComponent& controller, std::string_view prefix,
                                           const Config& config) {
  const auto text = config.get_string(settings::settings_key(prefix, ".replication.mode"));
  if (!text) return;
  if (const auto mode = parse_replication_mode(*text)) controller.mode = *mode;
}

}  // namespace velmoran::modules::replication
