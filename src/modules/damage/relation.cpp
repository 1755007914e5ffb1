#include "modules/damage/relation.h"

#include "core/ecs/try_read.h"

namespace velmoran::modules::damage {

EntityRelations::EntityRelations(const ecs::World& world, RelationMemo* memo)
    : children_(ecs::try_read<hierarchy::ChildComponent>(world)),
      table_(world.try_fetch<id::EntityTable>()),
      teams_(world.try_fetch<teams::TeamManager>()),
      vehicles_(ecs::try_read<transport::TransportComponent>(world)),
      seats_(ecs::try_read<transport::TransportSeatComponent>(world)),
      memo_(memo) {}

RelationMemo::Slot& EntityRelations::memo_slot(ecs::Entity e) const {
  if (e.index >= memo_->slots_.size()) memo_->slots_.resize(static_cast<std::size_t>(e.index) + 1);
  RelationMemo::Slot& slot = memo_->slots_[e.index];
  if (slot.run != memo_->run_ || slot.entity != e) slot = RelationMemo::Slot{.run = memo_->run_, .entity = e};
  return slot;
}

std::optional<ecs::Entity> EntityRelations::parent_of(ecs::Entity e) const {
  const auto look_up = [&]() -> std::optional<ecs::Entity> {
    const hierarchy::ChildComponent* link = children_ ? children_->get(e) : nullptr;  // nothing for a dead entity
    return link ? std::optional(link->parent) : std::nullopt;
  };
  if (memo_ == nullptr) return look_up();
  RelationMemo::Slot& slot = memo_slot(e);
  if (!slot.parent_known) {
    slot.parent = look_up();
    slot.parent_known = true;
  }
  return slot.parent;
}

std::optional<std::uint64_t> EntityRelations::id_of(ecs::Entity e) const {
  if (memo_ == nullptr) return table_ ? table_->id_of(e) : std::nullopt;
  RelationMemo::Slot& slot = memo_slot(e);
  if (!slot.id_known) {
    slot.id = table_ ? table_->id_of(e) : std::nullopt;
    slot.team = slot.id ? team_of(*slot.id) : std::nullopt;
    slot.id_known = true;
  }
  if (slot.id) {
    recent_[next_recent_] = {true, *slot.id, slot.team};
    next_recent_ ^= 1u;
  }
  return slot.id;
}

std::optional<std::uint64_t> EntityRelations::team_of(std::uint64_t id) const {
  if (!teams_) return std::nullopt;
  const auto team = teams_->member_to_team.find(id);
  return team == teams_->member_to_team.end() ? std::nullopt : std::optional(team->second);
}

bool EntityRelations::are_teammates(std::uint64_t a, std::uint64_t b) const {
  if (a == b) return true;
  if (!teams_) return false;
  const auto known = [this](std::uint64_t id) {
    for (const RecentTeam& recent : recent_) {
      if (recent.known && recent.id == id) return recent.team;
    }
    return team_of(id);
  };
  const auto ta = known(a);
  if (!ta) return false;
  const auto tb = known(b);
  return tb && *ta == *tb;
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
