#pragma once
// Portals: two portals that are children of one parent link to each other,
// and what starts to overlap a linked portal is moved onto its partner.
#include <optional>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::portal {

// A new portal is unlinked and disabled; `is_enabled` starts flagged changed
// but not set.
struct PortalComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  // The portal step pairs portals as they are inserted and removed.
  static constexpr bool ecs_tracked = true;

  // Entities that arrived through this portal and may not leave through it
  // until they have left its area (an entity may be listed twice).
  std::vector<ecs::Entity> arrivals;
  // The partner portal; none while unpaired.
  std::optional<ecs::Entity> link;
  // True while linked.
  ReplicatedField<bool> is_enabled{false, false, true};
};

// One traveller moved by a portal: `target` is the portal it came out of,
// `source` the one it went into. A vehicle's occupants get one each.
struct PortalEvent {
  ecs::Entity traveller;
  ecs::Entity target;
  ecs::Entity source;

  friend constexpr bool operator==(const PortalEvent&, const PortalEvent&) = default;
};

}  // namespace velmoran::modules::portal
