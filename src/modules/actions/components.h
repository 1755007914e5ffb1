#pragma once
// Records of the native actions that entities invoke.
#include <memory>
#include <string>

#include "core/argconfig/config.h"
#include "core/ecs/component.h"

namespace velmoran::modules::actions {

// A native action call that happens with a chance: a melee weapon may carry
// one, and its hits carry it on to the target.
struct FreeFormChanceAction {
  float chance = 0.0f;  // 0 to 1
  // The native action's name.
  std::string action;
  // The action's arguments as configured, kept whole and shared between
  // copies (never changed after reading); null is the empty value.
  std::shared_ptr<const ConfigNode> args{};
};

// Marks an entity made by the "spawn" native action: such entities never
// roll a crate when they die, and their number is kept in check.
struct ActionSpawnMarker {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

// Every `timeout` seconds the emitter invokes the native action `action` with
// `args` on every entity within `radius` of it.
struct AOEEmitter {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float radius = 0.0f;
  // The native action's name.
  std::string action;
  // The configuration value handed to the action as its arguments, kept whole
  // (table, list or scalar) and shared between copies; null is the empty value.
  std::shared_ptr<const ConfigNode> args;
  // The period and its countdown, both from one setting: a new emitter first
  // acts one period after it was built.
  double timeout = 0.0;
  double time_left = 0.0;
};

}  // namespace velmoran::modules::actions
