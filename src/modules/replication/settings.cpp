/*
 * Fills an entity kind's replication mode and culling timeout from the config, under keys that
 * start with the given prefix. The mode is a word and needs parsing, while the timeout goes
 * through a key table.
 */
#include "modules/replication/settings.h"

#include <cctype>
#include <span>
#include <string>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::replication {
namespace {

constexpr settings::Key<CullingComponent> kCullingKeys[] = {
    settings::field<&CullingComponent::timeout>(".culling.timeout"),
};

}  // namespace

Expected<ReplicationMode> parse_replication_mode(std::string_view text) {
  std::string lowered(text);
  // The cast to unsigned char comes first because std::tolower is undefined for negative values
  // other than EOF. Spaces are not trimmed, so "Owner" matches but " owner" fails.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lowered == "all") return ReplicationMode::All;
  if (lowered == "owner") return ReplicationMode::Owner;
  if (lowered == "team") return ReplicationMode::Team;
  if (lowered == "noone") return ReplicationMode::Noone;
  return fail("Can't parse replication mode");
}

void read_replication_controller_component(ReplicationControllerComponent& controller, std::string_view prefix,
                                           const Config& config) {
  const std::string key = settings::settings_key(prefix, ".replication.mode");
  const auto text = config.get_string(key);
  // A failed lookup and an unknown word become the same failed result, so both reach the strict
  // check below without writing controller.mode.
  const auto mode = text ? parse_replication_mode(*text) : Expected<ReplicationMode>(fail(text.error()));
  if (mode) {
    controller.mode = *mode;
  } else {
    settings::refuse_when_strict(config, key, "\"all\", \"owner\", \"team\" or \"noone\"");
  }
}

void read_culling_component(CullingComponent& culling, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kCullingKeys), culling, prefix, config);
}

}  // namespace velmoran::modules::replication
