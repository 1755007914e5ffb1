#include "modules/collisiondamage/contacts.h"

#include <algorithm>

namespace velmoran::modules::collisiondamage {

bool carries_any_tag(const ecs::World& world, ecs::Entity e, std::span<const tags::Tag> wanted) {
  if (wanted.empty() || !world.has_storage<tags::TagsComponent>()) return false;
  const auto* carried = world.get<tags::TagsComponent>(e);
  if (carried == nullptr) return false;
  return std::any_of(wanted.begin(), wanted.end(), [&](tags::Tag t) {
    return std::find(carried->tags.begin(), carried->tags.end(), t) != carried->tags.end();
  });
}

}  // namespace velmoran::modules::collisiondamage
