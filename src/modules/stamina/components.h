#pragma once
// A character's stamina. Spending it sets `last_spend_time`; after the
// applicable restore timeout it refills at `restore_speed` times the maximum
// per second. Running dry sets `low_mode`, which lasts until stamina is back
// above `low_threshold` times the maximum and slows movement and weapons.
#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::stamina {

struct StaminaComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  double last_spend_time = 0.0;           // Time total, seconds
  double restore_timeout = 0.0;           // seconds after the last spend
  double low_mode_restore_timeout = 0.0;  // the same while low_mode is set
  float restore_speed = 0.0f;             // share of max_stamina per second
  float low_threshold = 0.0f;             // share of max_stamina that ends low_mode
  float move_decrease_speed = 0.0f;
  float movement_slowdown = 0.0f;
  float weapon_slowdown = 0.0f;
  ReplicatedField<float> stamina{0.0f, true, false};
  ReplicatedField<float> max_stamina{0.0f, true, false};
  bool low_mode = false;
};

}  // namespace velmoran::modules::stamina
