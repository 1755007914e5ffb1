#pragma once
// The character records: the latest input, the action state the character
// systems share, the base speed and the grappling rope.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/inventory/item_info.h"
#include "modules/transform/replicated_field.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::character {

struct InputComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  // The direction to walk along: unit length, or (0, 0) to stand. In a
  // vehicle x steers and y is the gas.
  Vec2 move;
  // The direction to face: unit length, or (0, 0).
  Vec2 look;
  // Held while the player holds the primary action; the consumer that acts
  // on it may clear it.
  bool primary_action = false;
  bool primary_action_changed = false;
  // `move` of the previous tick.
  Vec2 previous_move{};
  // Seconds for which `move` has been held steady (and not near zero).
  double steady_move_time = 0.0;
};

// What a character on foot is doing; the numbers are those clients and logs use.
enum class NormalAction : std::uint8_t {
  Stay = 0,
  Move = 1,
  Punching = 2,
  Shooting = 3,
  Spraying = 4,
  Spawning = 5,
  Repairing = 6,
  Throwing = 7,
  Grappling = 8,
  Breaking = 9,
  Opening = 10,
  AOEHeal = 11,
  Using = 12,
};

// What a seated character is doing.
enum class TransportAction : std::uint32_t {
  TransportStay = 0,
  TransportPunching = 1,
  TransportShooting = 2,
  TransportSpraying = 3,
  TransportThrowing = 4,
  TransportGrappling = 5,
};

// The outer kind of the state: 0 to 5 are the seat states, 6 is on foot.
inline constexpr std::uint32_t kNormalStateKind = 6;

// Phases of the timed actions on foot: a wind-up, the tick of the effect and a
// recovery. Grappling numbers its own phases after the shot.
namespace phase {
inline constexpr std::uint8_t kPre = 0;
inline constexpr std::uint8_t kFire = 1;
inline constexpr std::uint8_t kPost = 2;
inline constexpr std::uint8_t kGrappleFlying = 2;
inline constexpr std::uint8_t kGrappleAttached = 3;
inline constexpr std::uint8_t kGrapplePost = 4;
}  // namespace phase

// Where a use of an item stands: entered at `Start`, winding up in `Progress`,
// `Waiting` for its native action, `Finished`.
enum class UseStage : std::uint8_t { Start = 0, Progress = 1, Waiting = 2, Finished = 3 };

// The data of `Using`: the use's stage and the identity of the stack in use;
// the timers and the last progress notice belong to `Progress`.
struct UsingData {
  UseStage stage = UseStage::Start;
  std::string uuid{};
  std::optional<double> progress_sent_at{};  // monotonic seconds of the last progress notice
  float progress_sent = 0.0f;
  float progress_speed = 0.0f;
  double remaining = 0.0;
  double animation_cooldown = 0.0;
  double effect_cooldown = 0.0;
  double elapsed = 0.0;
};

// On foot (`Normal`): the action and its data. Each action uses the fields
// its own system names; the others stay at their defaults, so `Stay` and
// `Move` carry nothing that needs memory.
struct NormalState {
  NormalAction action = NormalAction::Stay;
  // Timed actions: one of the `phase` values; `Spawning` keeps its flag here.
  std::uint8_t phase = phase::kPre;
  // Seconds left in the current phase; a phase ends in the first tick that
  // finds it below 0.
  double timer = 0.0;
  // `Punching`, `AOEHeal`, `Shooting`, `Throwing`: a copy of the acting
  // item's record as it was when the action started.
  std::optional<inventory::ItemInfo> item{};
  // `Shooting`, `Throwing`: the inventory slot the item was in.
  std::uint64_t slot = 0;
  // `Grappling` while attached: what the rope is tied to, and seconds to the
  // next stamina pulse.
  std::optional<ecs::Entity> target{};
  float pulse_timer = 0.0f;
  // `Using` only.
  std::optional<UsingData> use{};
};

// The on-foot state of `action` with phase `Pre` and `timer` seconds.
inline NormalState timed_state(NormalAction action, double timer) {
  NormalState state;
  state.action = action;
  state.phase = phase::kPre;
  state.timer = timer;
  return state;
}

// In a vehicle seat: every seat state carries the seat entity. The timed
// seat actions keep the same data as their on-foot twins, under the same
// names, so that both run through one step.
struct TransportState {
  TransportAction action = TransportAction::TransportStay;
  ecs::Entity seat;
  // One of the `phase` values; grappling numbers its own phases as on foot.
  std::uint8_t phase = phase::kPre;
  // Seconds left in the current phase.
  double timer = 0.0;
  // `TransportShooting`, `TransportThrowing`: a copy of the acting item's
  // record as it was when the action started, and the slot it was in.
  std::optional<inventory::ItemInfo> item{};
  std::uint64_t slot = 0;
  // `TransportGrappling` while attached: what the rope is tied to, and
  // seconds to the next stamina pulse.
  std::optional<ecs::Entity> target{};
  float pulse_timer = 0.0f;
};

// One tagged value, replaced whole when the state changes.
using CharacterState = std::variant<NormalState, TransportState>;

// The outer kind number of a state (0 to 5 seated, 6 on foot).
constexpr std::uint32_t state_kind(const CharacterState& state) {
  if (const auto* seated = std::get_if<TransportState>(&state)) return static_cast<std::uint32_t>(seated->action);
  return kNormalStateKind;
}

struct CharacterComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  // A new character stands on foot.
  CharacterState state = NormalState{};
  // 0 on foot, otherwise the mode of the occupied seat; written by mounting.
  ReplicatedField<std::uint32_t> transport{0, true, false};
};

// Base speed of anything that moves; the walking or driving speed is
// `speed` * `multiplier`. Builders start it at (0.0, 1.0).
struct SpeedComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  float speed = 0.0f;
  float multiplier = 1.0f;
};

// A character's grappling rope. `target` is the id of what the rope is tied
// to (the flying hook, then the hit entity), empty without a rope;
// `local_position` the point on the target in its own frame.
struct GrapplingComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  ReplicatedField<std::optional<std::uint64_t>> target{std::nullopt, true, false};
  ReplicatedField<std::optional<Vec2>> local_position{std::nullopt, true, false};
  float min_distance = 0.0f;
  float distance = 0.0f;
  float power = 0.0f;
  float max_acceleration = 0.0f;
};

}  // namespace velmoran::modules::character
