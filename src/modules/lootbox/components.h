#pragma once
// Loot crates and easter eggs: world entities holding drop sets until a
// character opens them. Opening copies the sets into the crate's own drop-set
// component, whose rules then decide what falls out.
#include <vector>

#include "core/ecs/component.h"
#include "modules/dropset/components.h"
#include "modules/inventory/item_info.h"

namespace velmoran::modules::lootbox {

struct CrateComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // What the crate gives when opened, in the drop-set format.
  std::vector<dropset::DropSet> sets;
  // Set once by the opening action.
  bool opened = false;
  // The kind of key the crate belongs to.
  inventory::KeyType key_type = inventory::KeyType::bronze;
};

}  // namespace velmoran::modules::lootbox
