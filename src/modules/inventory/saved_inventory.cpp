/*
 * Turns a player's inventory record into JSON text and back. Writing builds an ordered tree from
 * the innermost value outwards (stack, slot, grid, inventory, record) and dumps it once. Reading
 * parses the text into a tree and then descends through one reader per level, where record_fields
 * sorts the members into fixed positions and the small readers check kind and range. A failing
 * reader returns its error text and each caller passes it up unchanged, so the first error ends
 * the read. The two halves share no table of names, so a changed field has to be changed in both.
 */
#include "modules/inventory/saved_inventory.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "utils/json_tree.h"
#include "utils/text.h"

namespace velmoran::modules::inventory {
namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr std::string_view kRecordKey = "serialized_player_inventory";

// ---------------------------------------------------------------- writing

OrderedJson optional_text(const std::optional<std::string>& text) { return text ? OrderedJson(*text) : OrderedJson(); }

// An empty slot becomes null. For a filled one the position is the only label a value has, so the
// push order must match the indexes 0 to 5 in read_stack. Of the item's own data only the kind
// number and the durability are written; read_stack takes the rest from the items database.
OrderedJson stack_json(const std::optional<ItemStack>& stack) {
  if (!stack) return nullptr;
  OrderedJson tuple = OrderedJson::array();
  tuple.push_back(static_cast<std::uint32_t>(stack->kind()));
  tuple.push_back(stack->count);
  // An absent text is written as null and an empty one as "", so read_optional_text can tell the
  // two apart again.
  tuple.push_back(optional_text(stack->lock_hash));
  tuple.push_back(optional_text(stack->source));
  tuple.push_back(stack->uuid);
  tuple.push_back(stack->item.durability);
  return tuple;
}

OrderedJson slot_json(const Slot& slot) {
  OrderedJson json = OrderedJson::object();
  json["stack"] = stack_json(slot.stack);
  json["is_dirty"] = slot.is_dirty;
  return json;
}

// A value that is_item_kind rejects is written as null, which read_optional_kind turns into
// kNoItem. These kinds are saved by name, while the kind inside a stack is saved by number.
OrderedJson kind_json(ItemType type) {
  return is_item_kind(type) ? OrderedJson(std::string(item_type_name(type))) : OrderedJson();
}

// Only the bare value of a replicated field is saved. Its own dirty and set flags are dropped and
// read_back supplies new ones, while the is_dirty flags of the grid and of the slots are ordinary
// data and are kept.
OrderedJson inventory_json(const InventoryComponent& inventory) {
  OrderedJson slots = OrderedJson::array();
  for (const Slot& slot : inventory.grid.slots) slots.push_back(slot_json(slot));
  OrderedJson grid = OrderedJson::object();
  grid["slots"] = std::move(slots);
  grid["active"] = inventory.grid.active;
  grid["is_dirty"] = inventory.grid.is_dirty;

  OrderedJson json = OrderedJson::object();
  json["grid"] = std::move(grid);
  json["active_index"] = inventory.active_index.value;
  json["cursor"] = slot_json(inventory.cursor.value);
  json["hat_slot"] = slot_json(inventory.hat_slot.value);
  json["shield_slot"] = slot_json(inventory.shield_slot.value);
  json["active_hat_type"] = kind_json(inventory.active_hat_type.value);
  json["active_item_type"] = kind_json(inventory.active_item_type.value);
  json["active_item_skin_idx"] = inventory.active_item_skin_idx.value;
  json["active_shield_type"] = kind_json(inventory.active_shield_type.value);
  json["active_shield_skin_idx"] = inventory.active_shield_skin_idx.value;
  return json;
}

// ---------------------------------------------------------------- reading

using Value = json::JsonValue;

// Nesting deeper than this is refused before it is built.
constexpr std::size_t kMaxDepth = 128;

// Names the value found, for the error messages. Strings pass through dump(), so they come out
// quoted and with control characters escaped; arrays and objects are named without their contents.
std::string describe(const Value& v) {
  switch (v.kind) {
    case Value::Kind::null: return "null";
    case Value::Kind::boolean: return std::string("boolean `") + (v.boolean ? "true" : "false") + "`";
    case Value::Kind::integer: return "integer `" + std::to_string(v.integer) + "`";
    case Value::Kind::unsigned_integer: return "integer `" + std::to_string(v.unsigned_integer) + "`";
    case Value::Kind::floating: return "floating point `" + nlohmann::json(v.floating).dump() + "`";
    case Value::Kind::string: return "string " + nlohmann::json(v.string).dump();
    case Value::Kind::array: return "sequence";
    case Value::Kind::object: return "map";
  }
  return "value";
}

// For a value of the wrong kind. A number of a usable kind that is out of range is reported as
// "invalid value" by the number readers instead.
Unexpected<std::string> invalid_type(const Value& v, std::string_view expected) {
  return fail("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

// Accepts only the unsigned kind, up to and including `max`, so a caller passing the u32 limit may
// narrow the result without loss. The signed kind is refused whatever it holds.
Expected<std::uint64_t> read_unsigned(const Value& v, std::string_view expected, std::uint64_t max) {
  if (v.kind == Value::Kind::unsigned_integer) {
    if (v.unsigned_integer <= max) return v.unsigned_integer;
    return fail("invalid value: " + describe(v) + ", expected " + std::string(expected));
  }
  if (v.kind == Value::Kind::integer) return fail("invalid value: " + describe(v) + ", expected " + std::string(expected));
  return invalid_type(v, expected);
}

Expected<std::int32_t> read_i32(const Value& v) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  // Only the lower end is tested here, because the signed kind is expected to hold negative
  // numbers; others arrive as unsigned and meet kMax below. So -5 is accepted here, while
  // 3000000000 exceeds 2147483647 and gives "invalid value: integer `3000000000`, expected i32".
  if (v.kind == Value::Kind::integer && v.integer >= kMin) return static_cast<std::int32_t>(v.integer);
  if (v.kind == Value::Kind::unsigned_integer && v.unsigned_integer <= kMax) {
    return static_cast<std::int32_t>(v.unsigned_integer);
  }
  if (v.kind == Value::Kind::integer || v.kind == Value::Kind::unsigned_integer) {
    return fail("invalid value: " + describe(v) + ", expected i32");
  }
  return invalid_type(v, "i32");
}

Expected<bool> read_bool(const Value& v) {
  if (v.kind == Value::Kind::boolean) return v.boolean;
  return invalid_type(v, "a boolean");
}

Expected<std::string> read_text(const Value& v) {
  if (v.kind == Value::Kind::string) return v.string;
  return invalid_type(v, "a string");
}

// Null is a successful read of "no text", not an error. Any other kind that is not a string fails
// as in read_text.
Expected<std::optional<std::string>> read_optional_text(const Value& v) {
  if (v.kind == Value::Kind::null) return std::optional<std::string>();
  auto text = read_text(v);
  if (!text) return fail(text.error());
  return std::optional<std::string>(std::move(*text));
}

Expected<ItemType> read_optional_kind(const Value* v) {
  // An absent member and an explicit null mean the same here, which is why read_inventory can pass
  // these pointers on without testing them.
  if (v == nullptr || v->kind == Value::Kind::null) return kNoItem;
  if (v->kind != Value::Kind::string) return invalid_type(*v, "a string naming an item kind");
  const auto type = parse_item_type(v->string);
  if (!type) return fail("unknown variant `" + v->string + "`, there are no variants");
  return *type;
}

// The member values of a record in its field order (nullptr where absent),
// from its object form (any order, unknown members skipped, none twice) or
// its array form (the values in field order; at least `min_values` of them).
Expected<std::vector<const Value*>> record_fields(const Value& v, std::string_view record,
                                                  std::span<const std::string_view> names, std::size_t min_values) {
  // The results point into `v` and are not copies, so the parsed tree has to outlive them. A
  // member whose value is null still gets a pointer; nullptr means absent only.
  std::vector<const Value*> fields(names.size(), nullptr);
  const std::string expected = "struct " + std::string(record);
  if (v.kind == Value::Kind::object) {
    for (const auto& [name, value] : v.object) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name) continue;
        // A position that is already filled means the name came a second time. Unknown names match
        // nothing in the inner loop and are passed over, even when repeated.
        if (fields[i] != nullptr) return fail("duplicate field `" + name + "`");
        fields[i] = &value;
      }
    }
    // The object form does not look at `min_values`: absent members stay nullptr, and the caller
    // must test those it needs before using them.
    return fields;
  }
  if (v.kind == Value::Kind::array) {
    // Values can be left off only at the end. With three names and a minimum of 1, a one-element
    // array fills position 0 and leaves 1 and 2 as nullptr, while four elements fail with "invalid
    // length 4".
    if (v.array.size() < min_values || v.array.size() > names.size()) {
      return fail("invalid length " + std::to_string(v.array.size()) + ", expected " + expected + " with " +
                  std::to_string(names.size()) + " elements");
    }
    for (std::size_t i = 0; i < v.array.size(); ++i) fields[i] = &v.array[i];
    return fields;
  }
  return invalid_type(v, expected);
}

Unexpected<std::string> missing(std::string_view name) { return fail("missing field `" + std::string(name) + "`"); }

Expected<std::optional<ItemStack>> read_stack(const Value* v, const ItemsDatabase& database) {
  // A missing "stack" member and a null one both read as an empty slot.
  if (v == nullptr || v->kind == Value::Kind::null) return std::optional<ItemStack>();
  if (v->kind != Value::Kind::array) return invalid_type(*v, "a tuple of size 6");
  if (v->array.size() != 6) {
    return fail("invalid length " + std::to_string(v->array.size()) + ", expected a tuple of size 6");
  }
  // The u32 limit makes the cast below lossless; a larger number fails here instead of wrapping
  // round to some other kind.
  const auto number = read_unsigned(v->array[0], "u32", std::numeric_limits<std::uint32_t>::max());
  if (!number) return fail(number.error());
  const ItemType kind = item_type_from_index(static_cast<std::uint32_t>(*number));
  if (kind == kNoItem) return fail("Can't deserialize item type");
  // The kind can be valid and still have no record in this database. That fails the whole text
  // rather than dropping the one stack.
  const ItemInfo* record = find_item_info(database, kind);
  if (record == nullptr) return fail("no item record for item kind " + std::to_string(kind));
  auto count = read_unsigned(v->array[1], "u64", std::numeric_limits<std::uint64_t>::max());
  if (!count) return fail(count.error());
  auto lock_hash = read_optional_text(v->array[2]);
  if (!lock_hash) return fail(lock_hash.error());
  auto source = read_optional_text(v->array[3]);
  if (!source) return fail(source.error());
  auto uuid = read_text(v->array[4]);
  if (!uuid) return fail(uuid.error());
  auto durability = read_i32(v->array[5]);
  if (!durability) return fail(durability.error());

  // Starts from a copy of the database record, so item data other than kind and durability follows
  // the current settings and not those in force at saving time.
  ItemStack stack{.item = *record, .count = *count, .lock_hash = std::move(*lock_hash),
                  .source = std::move(*source), .uuid = std::move(*uuid)};
  // A crate or key shares the record of logs but stays what it was saved as.
  stack.item.item_type = kind;
  // Must come after the record is copied in, as the copy brings its own durability. The saved
  // number replaces it without being compared with the record.
  stack.item.durability = *durability;
  return std::optional<ItemStack>(std::move(stack));
}

Expected<Slot> read_slot(const Value& v, const ItemsDatabase& database) {
  static constexpr std::string_view kNames[] = {"stack", "is_dirty"};
  auto fields = record_fields(v, "Slot", kNames, 2);
  if (!fields) return fail(fields.error());
  auto stack = read_stack((*fields)[0], database);
  if (!stack) return fail(stack.error());
  // In the object form only "stack" may be left out. The array form needs both values, so an empty
  // slot is written there as [null, false].
  if ((*fields)[1] == nullptr) return missing("is_dirty");
  auto dirty = read_bool(*(*fields)[1]);
  if (!dirty) return fail(dirty.error());
  return Slot{std::move(*stack), *dirty};
}

Expected<Grid> read_grid(const Value& v, const ItemsDatabase& database) {
  static constexpr std::string_view kNames[] = {"slots", "active", "is_dirty"};
  auto fields = record_fields(v, "Grid", kNames, 3);
  if (!fields) return fail(fields.error());
  // All three members are required, and testing them first makes the dereferences below valid. A
  // missing member is therefore reported before any error inside a slot.
  for (std::size_t i = 0; i < 3; ++i) {
    if ((*fields)[i] == nullptr) return missing(kNames[i]);
  }
  const Value& slots = *(*fields)[0];
  if (slots.kind != Value::Kind::array) return invalid_type(slots, "a sequence");
  Grid grid;
  grid.slots.reserve(slots.array.size());
  for (const Value& item : slots.array) {
    auto slot = read_slot(item, database);
    if (!slot) return fail(slot.error());
    grid.slots.push_back(std::move(*slot));
  }
  // The index is taken as saved and is not compared with the number of slots read above.
  auto active = read_unsigned(*(*fields)[1], "u64", std::numeric_limits<std::uint64_t>::max());
  if (!active) return fail(active.error());
  auto dirty = read_bool(*(*fields)[2]);
  if (!dirty) return fail(dirty.error());
  grid.active = *active;
  grid.is_dirty = *dirty;
  return grid;
}

// A value read back into a replicated field is dirty and not set.
template <class T>
ReplicatedField<T> read_back(T value) {
  return ReplicatedField<T>{std::move(value), false, true};
}

Expected<InventoryComponent> read_inventory(const Value& v, const ItemsDatabase& database) {
  static constexpr std::string_view kNames[] = {
      "grid",           "active_index",     "cursor",               "hat_slot",           "shield_slot",
      "active_hat_type", "active_item_type", "active_item_skin_idx", "active_shield_type", "active_shield_skin_idx"};
  auto fields = record_fields(v, "InventoryComponent", kNames, 10);
  if (!fields) return fail(fields.error());
  const auto& f = *fields;
  // Positions 5, 6 and 8 are left out on purpose: they are the active kinds, and
  // read_optional_kind accepts nullptr for them. Every other position is dereferenced below, so a
  // new required field must be added to this list too. The array form needs all ten values, with
  // null for no kind.
  for (std::size_t i : {0, 1, 2, 3, 4, 7, 9}) {
    if (f[i] == nullptr) return missing(kNames[i]);
  }
  InventoryComponent inventory;
  auto grid = read_grid(*f[0], database);
  if (!grid) return fail(grid.error());
  inventory.grid = std::move(*grid);
  auto active_index = read_unsigned(*f[1], "u64", std::numeric_limits<std::uint64_t>::max());
  if (!active_index) return fail(active_index.error());
  inventory.active_index = read_back<std::uint64_t>(*active_index);
  // The order must follow kNames, since entry i is read from position 2 + i: the cursor from 2,
  // the hat slot from 3 and the shield slot from 4.
  ReplicatedField<Slot>* slots[] = {&inventory.cursor, &inventory.hat_slot, &inventory.shield_slot};
  for (std::size_t i = 0; i < 3; ++i) {
    auto slot = read_slot(*f[2 + i], database);
    if (!slot) return fail(slot.error());
    *slots[i] = read_back(std::move(*slot));
  }
  auto hat = read_optional_kind(f[5]);
  if (!hat) return fail(hat.error());
  auto item_type = read_optional_kind(f[6]);
  if (!item_type) return fail(item_type.error());
  // Read as 64 bits but limited to u32, so the narrowing cast at the assignment below keeps the
  // value.
  auto item_skin = read_unsigned(*f[7], "u32", std::numeric_limits<std::uint32_t>::max());
  if (!item_skin) return fail(item_skin.error());
  auto shield = read_optional_kind(f[8]);
  if (!shield) return fail(shield.error());
  auto shield_skin = read_unsigned(*f[9], "u32", std::numeric_limits<std::uint32_t>::max());
  if (!shield_skin) return fail(shield_skin.error());
  inventory.active_hat_type = read_back(*hat);
  inventory.active_item_type = read_back(*item_type);
  inventory.active_item_skin_idx = read_back(static_cast<std::uint32_t>(*item_skin));
  inventory.active_shield_type = read_back(*shield);
  inventory.active_shield_skin_idx = read_back(static_cast<std::uint32_t>(*shield_skin));
  return inventory;
}

// Only "inventory" is required, so a one-element array or an object without the other two is a
// valid record.
Expected<SerializedPlayerInventory> read_record(const Value& v, const ItemsDatabase& database) {
  static constexpr std::string_view kNames[] = {"inventory", "state", "server"};
  auto fields = record_fields(v, "SerializedPlayerInventory", kNames, 1);
  if (!fields) return fail(fields.error());
  const auto& f = *fields;
  if (f[0] == nullptr) return missing("inventory");
  SerializedPlayerInventory record;
  auto inventory = read_inventory(*f[0], database);
  if (!inventory) return fail(inventory.error());
  record.inventory = std::move(*inventory);
  // Absent leaves the text empty, but a null that is present is no string and fails with "invalid
  // type: null, expected a string". The same holds for "server".
  if (f[1] != nullptr) {
    auto state = read_text(*f[1]);
    if (!state) return fail(state.error());
    record.state = std::move(*state);
  }
  if (f[2] != nullptr) {
    auto server = read_text(*f[2]);
    if (!server) return fail(server.error());
    record.server = std::move(*server);
  }
  return record;
}

}  // namespace

Expected<std::string> write_saved_inventory(const SerializedPlayerInventory& record) {
  OrderedJson json = OrderedJson::object();
  json["inventory"] = inventory_json(record.inventory);
  json["state"] = record.state;
  json["server"] = record.server;
  try {
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("the saved inventory cannot be written: ") + e.what());
  }
}

Expected<SerializedPlayerInventory> read_saved_inventory(std::string_view text, const ItemsDatabase& database) {
  // The tree stays alive in this function until read_record has returned. That is needed because
  // the readers work on pointers into it, while the record they build holds its own copies.
  auto tree = json::parse_json_tree(text, kMaxDepth);
  if (!tree) {
    // Too much nesting gets its own message; every other parse failure is reported with the byte
    // position where parsing stopped.
    if (tree.error().kind == json::JsonParseError::Kind::too_deep) return fail("recursion limit exceeded");
    return fail("the saved inventory is no JSON text (stops at byte " + std::to_string(tree.error().position) + ")");
  }
  return read_record(*tree, database);
}

Expected<SerializedPlayerInventory> read_saved_inventory(std::string_view text) {
  return read_saved_inventory(text, items_database());
}

std::string saved_inventory_key(std::uint32_t game_mode) { return game_mode_storage_prefix(kRecordKey, game_mode); }

// The server text is appended as it is. With an empty one the key still ends in "_" and so stays
// different from the shared key.
std::string per_server_saved_inventory_key(std::uint32_t game_mode, std::string_view server) {
  return saved_inventory_key(game_mode) + "_" + std::string(server);
}

}  // namespace velmoran::modules::inventory
