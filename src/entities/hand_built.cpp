// The rows of the kinds built by their own builders, not from component sets.
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/argconfig/settings_reader.h"
#include "entities/families.h"
#include "entities/landmarks.h"
#include "entities/log_target.h"
#include "entities/player.h"
#include "entities/spectator.h"
#include "entities/vehicles.h"
#include "modules/health/components.h"
#include "utils/log.h"

namespace velmoran::entities {
namespace {

// A bag starts with no components at all, not even its kind: whoever asked
// for it adds them.
ecs::Entity spawn_bag(ecs::World& world) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::Bag);
  return world.create_entity();
}

using Make = ecs::Entity (*)(ecs::World&, std::string_view, const Config&);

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

// Every hand-built bundle keeps its health, when it has one, as `health`.
template <class Bundle>
constexpr bool holds_health = requires {
  requires std::is_same_v<decltype(Bundle::health), modules::health::HealthComponent>;
};

// The check of a hand-built kind: its builder's own settings reads under
// strict reading, so a value one of them cannot take (a text for a number)
// stops naming the key, as a refused value of a kind built from component
// sets does.
template <auto read>
void check_hand_built(std::string_view prefix, const Config& config) {
  const settings::StrictReads strict;
  read(prefix, config);
}

// A kind that reads settings: `read` runs its builder's reads without an id.
// A hand-built kind with health needs its start value in its section.
template <EntityType kind, auto build, auto spawn, auto read>
constexpr prefab::PrefabEntry hand_row(bool carries_experience = false) {
  using Bundle = decltype(build(std::string_view{}, std::declval<const Config&>()));
  return prefab::PrefabEntry{kind,
                             &built<build, spawn>,
                             &check_hand_built<read>,
                             holds_health<Bundle>,
                             carries_experience,
                             /*requires_start_health=*/holds_health<Bundle>};
}

// A kind that reads no settings: nothing to check.
constexpr prefab::PrefabEntry unread_row(EntityType kind, Make make) {
  return prefab::PrefabEntry{kind, make, nullptr, false, false, false};
}

// The place's builder draws no id, so it is its own read.
void read_place_settings(std::string_view prefix, const Config& config) { (void)build_place(prefix, config); }

constexpr prefab::PrefabEntry kHandRows[] = {
    unread_row(EntityType::SpawnPoint,
               [](ecs::World& w, std::string_view, const Config&) { return spawn_spawn_point(w, SpawnPointBundle{}); }),
    unread_row(EntityType::Spectator,
               [](ecs::World& w, std::string_view, const Config&) { return spawn_spectator(w, build_spectator()); }),
    // The player alone carries experience.
    hand_row<EntityType::Player, build_player, spawn_player, read_player_settings>(
        bundle_holds<PlayerBundle, modules::experience::ExperienceComponent>()),
    unread_row(EntityType::Bag, [](ecs::World& w, std::string_view, const Config&) { return spawn_bag(w); }),
#define VELMORAN_VEHICLE_ROW(name, Kind) \
  hand_row<EntityType::Kind, build_##name, spawn_##name, read_##name##_settings>(),
    VELMORAN_VEHICLE_KINDS(VELMORAN_VEHICLE_ROW)
#undef VELMORAN_VEHICLE_ROW
    hand_row<EntityType::TransportSeat, build_transport_seat, spawn_transport_seat, read_transport_seat_settings>(),
    hand_row<EntityType::Monument, build_monument, spawn_monument, read_monument_settings>(),
    hand_row<EntityType::SlotMachine, build_slot_machine, spawn_slot_machine, read_slot_machine_settings>(),
    hand_row<EntityType::PremiumSlotMachine, build_premium_slot_machine, spawn_premium_slot_machine,
             read_premium_slot_machine_settings>(),
    hand_row<EntityType::Place, build_place, spawn_place, read_place_settings>(),
};
static_assert(prefab::rows_make(kHandRows, families::kHandBuilt),
              "the rows must make exactly the kinds of the hand-built list in entities/families.h, in its order");
static_assert(kHandRows[2].carries_experience, "the player levels up");
static_assert(kHandRows[2].carries_health && kHandRows[2].requires_start_health, "the player has health");

}  // namespace

std::span<const prefab::PrefabEntry> hand_built_prefabs() { return kHandRows; }

}  // namespace velmoran::entities
