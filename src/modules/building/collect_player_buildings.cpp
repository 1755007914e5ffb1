/*
 * Moves a leaving player's buildings to team mates and tells the new owners. hand_over_buildings
 * fetches the teams and the entity table, collect_player_buildings rewrites the child link and
 * both child lists for a building it can place, and tell_new_owners turns the returned list into
 * queued messages. building_kind decides both what counts as a building and how many of a kind a
 * mate already owns, so scaffolds and finished buildings share one limit.
 */
#include "modules/building/collect_player_buildings.h"

#include <algorithm>
#include <optional>

#include "entities/components.h"
#include "modules/building/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::building {
namespace {

// The kind a child counts as: a scaffold as what it becomes.
std::optional<entities::EntityType> building_kind(const ecs::World& world, ecs::Entity child,
                                                  const BuildingsConfiguration& buildings) {
  // Looked at first, so that a scaffold counts against the limit of its future kind; that kind is
  // returned without a look at the configuration.
  if (world.has_storage<ScaffoldComponent>()) {
    if (const auto* site = world.get<ScaffoldComponent>(child)) return entities::entity_type_from_u16(site->ty.get());
  }
  const auto* type = world.has_storage<entities::EntityTypeComponent>() ? world.get<entities::EntityTypeComponent>(child)
                                                                         : nullptr;
  // Children of a kind missing from the configuration aren't buildings: they are neither handed
  // over nor counted.
  if (type == nullptr || buildings.find(type->kind) == nullptr) return std::nullopt;
  return type->kind;
}

std::uint64_t owned_of_kind(const ecs::World& world, ecs::Entity owner, entities::EntityType kind,
                            const BuildingsConfiguration& buildings) {
  const auto* parent = world.get<hierarchy::ParentComponent>(owner);
  if (parent == nullptr) return 0;
  // Counts the current child list afresh, so a building handed over a moment ago is included: with
  // a limit of 2, a mate owning 1 takes one more and the next goes to another mate.
  return static_cast<std::uint64_t>(std::count_if(parent->children.begin(), parent->children.end(), [&](ecs::Entity c) {
    return world.is_alive(c) && building_kind(world, c, buildings) == kind;
  }));
}

}  // namespace

std::vector<HandedBuilding> collect_player_buildings(ecs::World& world, ecs::Entity leaving,
                                                     const teams::TeamManager& teams, const id::EntityTable& table) {
  std::vector<HandedBuilding> handed;
  const auto* buildings = world.try_fetch<BuildingsConfiguration>();
  if (buildings == nullptr || !world.has_storage<hierarchy::ParentComponent>() ||
      !world.has_storage<hierarchy::ChildComponent>()) {
    return handed;
  }
  const auto leaving_id = table.id_of(leaving);
  if (!leaving_id) return handed;
  const auto team = teams.member_to_team.find(*leaving_id);
  if (team == teams.member_to_team.end()) return handed;
  const auto members = teams.team_members(team->second);
  if (!members) return handed;
  std::vector<ecs::Entity> mates;
  for (const std::uint64_t member : *members) {
    if (member == *leaving_id) continue;
    if (const auto mate = table.entity_of(member); mate && world.is_alive(*mate)) mates.push_back(*mate);
  }
  auto* own = world.get_mut<hierarchy::ParentComponent>(leaving);
  if (own == nullptr || mates.empty()) return handed;

  auto& parents = world.write<hierarchy::ParentComponent>();
  auto& links = world.write<hierarchy::ChildComponent>();
  // A copy, because the loop erases from the owner's list while walking it.
  const std::vector<ecs::Entity> children = own->children;
  for (const ecs::Entity child : children) {
    if (!world.is_alive(child)) continue;
    const auto kind = building_kind(world, child, *buildings);
    if (!kind) continue;
    const BuildingRecord* record = buildings->find(*kind);
    const auto taker = std::find_if(mates.begin(), mates.end(), [&](ecs::Entity mate) {
      // Without a record or a limit the first mate takes the building; a limit of 0 lets nobody
      // take it.
      return record == nullptr || !record->limit || owned_of_kind(world, mate, *kind, *buildings) < *record->limit;
    });
    if (taker == mates.end()) continue;
    auto* link = links.get_mut(child);
    // Checked before anything is changed, so that a child without a link stays in its owner's
    // list.
    if (link == nullptr) continue;
    link->parent = *taker;
    if (const auto id = table.id_of(*taker)) link->parent_id.set(*id);
    std::erase(parents.get_mut(leaving)->children, child);
    // A mate may have no child list yet, so it gets an empty one before the push.
    if (!parents.contains(*taker)) (void)parents.insert(*taker, hierarchy::ParentComponent{});
    parents.get_mut(*taker)->children.push_back(child);
    const auto building_id = table.id_of(child);
    handed.push_back(HandedBuilding{*taker, building_id.value_or(0), entities::entity_type_code(*kind)});
  }
  return handed;
}

void tell_new_owners(ecs::World& world, const std::vector<HandedBuilding>& handed) {
  for (const HandedBuilding& building : handed) {
    if (building.kind == 0) break;
    if (!world.is_alive(building.new_owner)) continue;
    auto* owner = world.get_mut<network::NetworkComponent>(building.new_owner);
    if (owner == nullptr) continue;
    protos::ReplicateChildAdded added;
    added.id = building.building_id;
    added.ty = building.kind;
    network::queue_message(*owner, std::move(added));
  }
}

// Needs the leaving player still in the entity table, in its team and with its child list;
// otherwise the list comes back empty and no message is queued.
void hand_over_buildings(ecs::World& world, ecs::Entity leaving) {
  const auto* teams = world.try_fetch<teams::TeamManager>();
  const auto* table = world.try_fetch<id::EntityTable>();
  if (teams == nullptr || table == nullptr) return;
  tell_new_owners(world, collect_player_buildings(world, leaving, *teams, *table));
}

}  // namespace velmoran::modules::building
