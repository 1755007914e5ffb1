#pragma once
// What players can interact with, what each player would interact with now,
// the progress bars of working stations, slot machines and named places.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/transform/replicated_field.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::interaction {

// What an interaction with an entity does; copied into each interaction request.
enum class InteractKind : std::uint8_t {
  Item = 0,  // picking up a dropped item
  UnitState = 1,
  Door = 2,
  Chest = 3,
  Transport = 4,  // getting into a vehicle seat
  Consumer = 5,
  Producer = 6,
  ElectricSwitch = 7,
  Label = 8,
  Script = 9,
  SlotMachine = 10,
  PremiumSlotMachine = 11,
};

// Who may interact with an entity.
enum class InteractAccess : std::uint8_t {
  Anyone = 0,
  // Only the player whose child the entity is.
  Owner = 1,
  // Players the entity relation test relates to the entity.
  Related = 2,
};

// One accepted interaction: `player` interacts with `target`, whose record
// had `kind` when the request was accepted. Each handler keeps its own reader.
struct InteractRequestEvent {
  ecs::Entity player;
  ecs::Entity target;
  InteractKind kind = InteractKind::Item;
};

// A character got into or out of a vehicle seat. Getting in names the
// vehicle (the seat's parent) and the unit vector from the character to the
// seat; getting out names the seat and the unit vector from the exit position
// to the seat. A zero-length way gives (0, 0).
struct CharacterMountTransportEvent {
  ecs::Entity character;
  ecs::Entity transport;
  Vec2 direction;
  bool mounted = false;
};

// An entity's interaction record. The interaction search offers the entity
// only while `enabled` is not 0 and the player passes `access`.
struct InteractComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::uint8_t enabled = 1;
  InteractAccess access = InteractAccess::Anyone;
  InteractKind kind = InteractKind::Item;
  // The fourth byte of the record; the interaction steps do not read it.
  std::uint8_t extra = 0;
};

// The object a player would interact with now (its id) and the label shown
// for it; sent to that player alone when either changed.
struct InteractSearchComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::optional<std::uint64_t>> current_target{std::nullopt, true, false};
  ReplicatedField<std::uint8_t> current_interact_label{0, true, false};
};

// A station's progress bar. A new bar shows nothing: no image, no start,
// progress and speed 0.
struct ProgressBarComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::string> image{std::string{}, true, false};
  // When the bar started; clients are sent the seconds since.
  ReplicatedField<std::optional<std::chrono::steady_clock::time_point>> started{std::nullopt, true, false};
  ReplicatedField<float> progress{0.0f, true, false};
  ReplicatedField<float> speed{0.0f, true, false};
};

// A slot machine: the prize shown in its window and its state number
// (0 idle). `is_premium` comes from the settings.
struct CasinoComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::uint16_t> visible_item{0, true, false};
  ReplicatedField<std::int32_t> visible_item_count{0, true, false};
  ReplicatedField<float> visible_item_durability{0.0f, true, false};
  ReplicatedField<std::int32_t> current_state{0, true, false};
  bool is_premium = false;
};

// A named place, looked up by name by the administrator commands and the
// battle royale.
struct PlaceComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::string name;
};

// A door: open or closed. Builders make it closed, flagged changed but not
// set. Opening or closing goes through `set_door_open` (door.h), which also
// lets bodies through an open door.
struct DoorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<bool> is_opened{false, false, true};
};

}  // namespace velmoran::modules::interaction
