#pragma once
// Where a character on foot launches a projectile from and which way it
// flies, and which targets the projectile ignores: shared by shooting,
// throwing and grappling.
#include <cmath>
#include <vector>

#include "modules/environment/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::character {

struct LaunchAim {
  // The character's position plus `offset` along its facing.
  Vec2 position;
  // (cos r, sin r) of the character's rotation r.
  Vec2 direction;
};

inline LaunchAim launch_aim(const TransformComponent& transform, float offset) {
  const float r = transform.rotation.value;
  const Vec2 direction{std::cos(r), std::sin(r)};
  return {transform.position.value + direction * offset, direction};
}

// A character standing on a platform launches projectiles that spare the
// targets tagged `ignorewhenshootfromplatform`; anyone else: none spared.
inline std::vector<tags::Tag> launch_ignore_tags(const environment::PlatformInstigatorComponent* platform) {
  if (platform == nullptr || platform->platforms.empty()) return {};
  return {tags::Tag::IgnoreWhenShootFromPlatform};
}

}  // namespace velmoran::modules::character
