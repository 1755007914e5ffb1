// The rows of the kinds built by their own builders, not from component sets.
#include <tuple>
#include <type_traits>
#include <utility>

#include "entities/families.h"
#include "entities/landmarks.h"
#include "entities/log_target.h"
#include "entities/player.h"
#include "entities/spectator.h"
#include "entities/vehicles.h"
#include "utils/log.h"

namespace velmoran::entities {
namespace {

// A bag starts with no components at all, not even its kind: whoever asked
// for it adds them.
ecs::Entity spawn_bag(ecs::World& world) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::Bag);
  return world.create_entity();
}

// Builder and spawner of a kind whose operations take (prefix, config) and
// (world, bundle).
template <auto build, auto spawn>
ecs::Entity built(ecs::World& world, std::string_view prefix, const Config& config) {
  return spawn(world, build(prefix, config));
}

template <class Bundle, class Component>
constexpr bool bundle_holds() {
  using Components = decltype(std::declval<Bundle&>().components());
  return []<class... Cs>(std::type_identity<std::tuple<Cs...>>) {
    return (std::is_same_v<std::remove_cvref_t<Cs>, Component> || ...);
  }(std::type_identity<Components>{});
}

// These kinds have no settings check of their own and no health warning (the
// check and the warning cover the kinds built from component sets); the
// player alone carries experience.
constexpr prefab::PrefabEntry hand_row(EntityType kind, ecs::Entity (*make)(ecs::World&, std::string_view, const Config&),
                                       bool carries_experience = false) {
  return prefab::PrefabEntry{kind, make, nullptr, false, carries_experience};
}

constexpr prefab::PrefabEntry kHandRows[] = {
    hand_row(EntityType::SpawnPoint,
             [](ecs::World& w, std::string_view, const Config&) { return spawn_spawn_point(w, SpawnPointBundle{}); }),
    hand_row(EntityType::Spectator,
             [](ecs::World& w, std::string_view, const Config&) { return spawn_spectator(w, build_spectator()); }),
    hand_row(EntityType::Player, built<build_player, spawn_player>,
             bundle_holds<PlayerBundle, modules::experience::ExperienceComponent>()),
    hand_row(EntityType::Bag, [](ecs::World& w, std::string_view, const Config&) { return spawn_bag(w); }),
#define VELMORAN_VEHICLE_ROW(name, Kind) hand_row(EntityType::Kind, built<build_##name, spawn_##name>),
    VELMORAN_VEHICLE_KINDS(VELMORAN_VEHICLE_ROW)
#undef VELMORAN_VEHICLE_ROW
    hand_row(EntityType::TransportSeat, built<build_transport_seat, spawn_transport_seat>),
    hand_row(EntityType::Monument, built<build_monument, spawn_monument>),
    hand_row(EntityType::SlotMachine, built<build_slot_machine, spawn_slot_machine>),
    hand_row(EntityType::PremiumSlotMachine, built<build_premium_slot_machine, spawn_premium_slot_machine>),
    hand_row(EntityType::Place, built<build_place, spawn_place>),
};
static_assert(prefab::rows_make(kHandRows, families::kHandBuilt),
              "the rows must make exactly the kinds of the hand-built list in entities/families.h, in its order");
static_assert(kHandRows[2].carries_experience, "the player levels up");

}  // namespace

std::span<const prefab::PrefabEntry> hand_built_prefabs() { return kHandRows; }

}  // namespace velmoran::entities
