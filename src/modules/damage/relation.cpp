#include "modules/damage/relation.h"

namespace velmoran::modules::damage {
namespace {

template <class T>
const ecs::Storage<T>* storage_if_registered(const ecs::World& world) {
  return world.has_storage<T>() ? &world.read<T>() : nullptr;
}

}  // namespace

EntityRelations::EntityRelations(const ecs::World& world)
    : children_(storage_if_registered<hierarchy::ChildComponent>(world)),
      table_(world.try_fetch<id::EntityTable>()),
      teams_(world.try_fetch<teams::TeamManager>()),
      vehicles_(storage_if_registered<transport::TransportComponent>(world)),
      seats_(storage_if_registered<transport::TransportSeatComponent>(world)) {}

std::optional<ecs::Entity> EntityRelations::parent_of(ecs::Entity e) const {
  const hierarchy::ChildComponent* link = children_ ? children_->get(e) : nullptr;  // nothing for a dead entity
  return link ? std::optional(link->parent) : std::nullopt;
}

std::optional<std::uint64_t> EntityRelations::id_of(ecs::Entity e) const {
  return table_ ? table_->id_of(e) : std::nullopt;
}

bool EntityRelations::are_teammates(std::uint64_t a, std::uint64_t b) const {
  if (a == b) return true;
  if (!teams_) return false;
  const auto ta = teams_->member_to_team.find(a);
  if (ta == teams_->member_to_team.end()) return false;
  const auto tb = teams_->member_to_team.find(b);
  return tb != teams_->member_to_team.end() && ta->second == tb->second;
}

std::optional<std::uint64_t> EntityRelations::team_leader_of(std::uint64_t id) const {
  if (!teams_) return std::nullopt;
  const auto team = teams_->member_to_team.find(id);
  if (team == teams_->member_to_team.end()) return std::nullopt;
  const auto members = teams_->members.find(team->second);
  if (members == teams_->members.end() || members->second.empty()) return std::nullopt;
  return members->second.front();
}

const std::vector<ecs::Entity>* EntityRelations::seats_of(ecs::Entity e) const {
  const transport::TransportComponent* vehicle = vehicles_ ? vehicles_->get(e) : nullptr;
  return vehicle ? &vehicle->seat_entities : nullptr;
}

std::optional<ecs::Entity> EntityRelations::occupant_of(ecs::Entity seat) const {
  const transport::TransportSeatComponent* place = seats_ ? seats_->get(seat) : nullptr;
  return place ? place->occupant : std::nullopt;
}

}  // namespace velmoran::modules::damage
