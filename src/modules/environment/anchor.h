#pragma once
// Anchors tie an entity's life to a shared token: the anchored entity (a
// container's bag, a player's storage bag) holds one reference in its
// `Anchor`, and whoever uses the entity (the container's ChestComponent) holds
// another. Once the anchor is the token's only holder the entity is dead: no
// one may use it any more, and the anchor clean-up deletes it.
#include <memory>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "utils/log.h"

namespace velmoran::modules::environment {

// The shared token; its reference count is all that matters.
using AnchorToken = std::shared_ptr<const int>;

inline AnchorToken new_anchor_token() { return std::make_shared<const int>(0); }

struct Anchor {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  AnchorToken token;
};

// Ties an entity's life to another's health: once `target` lives with its
// health at or below 0 the anchored entity is deleted. A target without
// health, or one that no longer exists, leaves it be.
struct AliveAnchor {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ecs::Entity target;
};

// Whether anyone besides the anchor still holds its token. A dead anchor is
// logged: a caller reached an entity that nothing uses any more.
inline bool anchor_is_alive(const Anchor& anchor) {
  if (anchor.token && anchor.token.use_count() > 1) return true;
  VLOG_WARN("velmoran::modules::environment::anchor", "[Anchor] Attempt to access dead anchor.");
  return false;
}

}  // namespace velmoran::modules::environment
