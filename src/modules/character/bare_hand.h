#pragma once
// The record of the bare hand (item kind 0) for the action systems: what a
// character acts with when its active slot holds nothing that acts. Looked up
// once; settings without a hand record give a hand that does nothing, said
// once in the log.
#include <string_view>

#include "modules/character/rules.h"
#include "modules/inventory/item_info.h"
#include "modules/inventory/items_database.h"
#include "utils/log.h"

namespace velmoran::modules::character {

class BareHand {
 public:
  BareHand() = default;
  // Takes the record from `database` instead of the process-wide one.
  explicit BareHand(const inventory::ItemsDatabase& database) : database_(&database) {}

  const inventory::ItemInfo& record(std::string_view system) {
    if (!looked_up_) {
      const auto& database = database_ != nullptr ? *database_ : inventory::items_database();
      hand_ = inventory::find_item_info(database, kHandItem);
      looked_up_ = true;
      if (hand_ == nullptr) {
        VLOG_ERROR("velmoran::modules::character",
                   "{}: the items settings have no record of the bare hand (\"hand\"): an empty hand does nothing.",
                   system);
      }
    }
    return hand_ != nullptr ? *hand_ : no_hand_;
  }

 private:
  const inventory::ItemsDatabase* database_ = nullptr;
  const inventory::ItemInfo* hand_ = nullptr;
  bool looked_up_ = false;
  inventory::ItemInfo no_hand_;
};

}  // namespace velmoran::modules::character
