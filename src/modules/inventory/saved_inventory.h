#pragma once
// The saved inventory: a player's inventory as one JSON text, written when the
// player finally leaves, stored per user, and read back at the next spawn.
//
// Layout: an object {"inventory", "state", "server"}; the inventory object has
// "grid" {"slots", "active", "is_dirty"}, "active_index", "cursor",
// "hat_slot", "shield_slot" (slots {"stack", "is_dirty"}), "active_hat_type",
// "active_item_type", "active_item_skin_idx", "active_shield_type",
// "active_shield_skin_idx". A stack is the six-element array
// [kind number, count, lock_hash or null, source or null, uuid, durability];
// the three active kinds are settings names or null. Replicated fields are
// written as their bare values. The text is pretty-printed with a two-space
// indent.
#include <cstdint>
#include <string>
#include <string_view>

#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "utils/expected.h"

namespace velmoran::modules::inventory {

// Why a record was written: the leave path writes kSavedStateDisconnect; the
// restore also knows kSavedStateRestart.
inline constexpr std::string_view kSavedStateDisconnect = "disconnect";
inline constexpr std::string_view kSavedStateRestart = "restart";

struct SerializedPlayerInventory {
  InventoryComponent inventory;
  std::string state;   // empty when the text had none
  std::string server;  // identity text of the server that wrote it; empty when none
};

// The JSON text of the record. Fails (nothing written) only when a text of the
// record cannot be written as JSON (not valid UTF-8); the error says which.
Expected<std::string> write_saved_inventory(const SerializedPlayerInventory& record);

// The record of a saved text, or the first error found in it: the whole text
// fails or none of it is taken. Every stack's record is taken afresh from
// `database` (a kind the database has no record of fails the text); the
// crate and key kinds keep their saved kind. Every replicated field read back
// is dirty and not set. Never throws on any input.
Expected<SerializedPlayerInventory> read_saved_inventory(std::string_view text, const ItemsDatabase& database);
// The same against the process-wide items database.
Expected<SerializedPlayerInventory> read_saved_inventory(std::string_view text);

// The per-user record key: "serialized_player_inventory" behind the game
// mode's storage prefix ("vizedivizi_" in mode 5, "mode036_" in mode 6).
std::string saved_inventory_key(std::uint32_t game_mode);
// saved_inventory_key, "_" and the server identity text.
std::string per_server_saved_inventory_key(std::uint32_t game_mode, std::string_view server);

}  // namespace velmoran::modules::inventory
