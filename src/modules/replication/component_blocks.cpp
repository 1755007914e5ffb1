/*
 * Turns the replicated components of an entity into message frames for clients. Each component has
 * a block record that copies its fields into a message and knows its change flags; the kBlocks
 * table turns these records into rows of plain function pointers, so callers need not know the
 * types. Within a run the changed indices are collected first, the changed forms are built next
 * and the flags are cleared last, because the forms read the same flags. Finished messages go to a
 * FrameSink, which wraps each one as an element of the outgoing list.
 */
#include "modules/replication/component_blocks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/buff/components.h"
#include "modules/building/components.h"
#include "modules/character/components.h"
#include "modules/consumer/components.h"
#include "modules/drop/components.h"
#include "modules/crafting/components.h"
#include "modules/environment/components.h"
#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/network/protos/custom_replication.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/wire.h"
#include "modules/network/protos/wrappers.msg.h"
#include "modules/producer/components.h"
#include "modules/portal/components.h"
#include "modules/progression/components.h"
#include "modules/replication/components.h"
#include "modules/sacrifices/components.h"
#include "modules/script/components.h"
#include "modules/teams/components.h"
#include "modules/tiled/components.h"
#include "modules/visibility/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"
#include "modules/traps/components.h"

namespace velmoran::modules::replication {
namespace {

// ---- value conversions ----

// The wrapper holding `value`, converted to the wrapper's own value type.
template <class W, class T>
W wrap(const T& value) {
  using V = decltype(W{}.value);
  // An enum is first taken as its underlying number and then converted to the wire type, so an
  // enum code 200 held in an unsigned byte arrives as 200 in a 32-bit wrapper.
  if constexpr (std::is_enum_v<T>) {
    return W(static_cast<V>(static_cast<std::underlying_type_t<T>>(value)));
  } else {
    return W(static_cast<V>(value));
  }
}

// A plain value: present in the full form, and in the changed form while dirty.
template <class W, class T>
void put(std::optional<W>& out, const ReplicatedField<T>& field, bool full) {
  // When neither holds, `out` is not touched. It is absent then only because scratch_message
  // cleared the record beforehand.
  if (full || field.dirty) out = wrap<W>(field.value);
}

// An optional value: present with what it holds in the full form, and in the
// changed form while dirty. A value that holds nothing is left out of both
// forms, also right after it was cleared (the clients' contract: a cleared
// team, link or owner tag goes out exactly as if it had not changed).
template <class W, class T>
void put_optional(std::optional<W>& out, const ReplicatedField<std::optional<T>>& field, bool full) {
  // A team id of 7 that just changed is sent as 7; an id that was just emptied fails the second
  // test and leaves the field absent, even though its flag is set.
  if ((full || field.dirty) && field.value) out = wrap<W>(*field.value);
}

// Item kinds in the inventory: the no-item kind 345 goes out as -1.
template <class T>
void put_inventory_kind(std::optional<protos::Int32Value>& out, const ReplicatedField<T>& field, bool full) {
  // The flag is tested before the kind, so an unchanged slot sends nothing while a slot that was
  // just emptied does send its -1. Clients can tell the two apart, unlike with put_optional.
  if (!full && !field.dirty) return;
  const auto kind = static_cast<std::int32_t>(field.value);
  out = protos::Int32Value(kind == static_cast<std::int32_t>(inventory::kNoItem) ? -1 : kind);
}

// Lists of byte codes widened to 32-bit integers, order kept.
template <class T>
void widen_byte_codes(const std::vector<T>& codes, std::vector<std::int32_t>& out) {
  // The target list is reused between entities, so old codes have to go; its capacity stays.
  out.clear();
  out.reserve(codes.size());
  for (const T code : codes) {
    // The step through an unsigned byte prevents sign extension: a code stored as the signed byte
    // -1 goes out as 255, not as a negative number.
    if constexpr (std::is_enum_v<T>) {
      out.push_back(static_cast<std::int32_t>(static_cast<std::uint8_t>(code)));
    } else {
      out.push_back(static_cast<std::int32_t>(static_cast<std::uint8_t>(code)));
    }
  }
}

// Any dirty flag among the fields.
template <class... F>
bool any_dirty(const F&... fields) {
  // The fold stops at the first flag that is set.
  return (fields.dirty || ...);
}
template <class... F>
void clear_dirty(F&... fields) {
  ((fields.dirty = false), ...);
}

// ---- the blocks, one record per component ----
//
// Each record names the component and its message and gives:
//   fill(component, message, full)  the full form (full) or the changed form;
//   changed(component)              at least one change flag is set;
//   clear(component)                resets the change flags.

struct TransformBlock {
  using Component = TransformComponent;
  using Message = protos::TransformComponentRepl;
  // The component is const here, so building a form leaves the flags set and the same change can
  // be written to several sinks before clear() resets it.
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    // Two numbers mean x and then y, and an empty list means that the position did not change. The
    // values are appended, so a record that was not cleared first would still carry the former
    // entity's position in front.
    if (full || c.position.dirty) {
      m.position.push_back(c.position.value.x);
      m.position.push_back(c.position.value.y);
    }
    put(m.rotation, c.rotation, full);
  }
  // Lets collect_changed look only at the transforms written since its last run. This holds only
  // as long as writers leave the storage's announcements on: a flag set while they are off is not
  // found until a later announced write or a full sweep.
  static constexpr bool writes_announced = true;
  static bool changed(const Component& c) { return any_dirty(c.position, c.rotation); }
  static void clear(Component& c) { clear_dirty(c.position, c.rotation); }
};

struct NameBlock {
  using Component = teams::NameComponent;
  using Message = protos::NameComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) { put(m.name, c.name, full); }
  static bool changed(const Component& c) { return c.name.dirty; }
  static void clear(Component& c) { clear_dirty(c.name); }
};

// Here, as in the other blocks with flags to reset, a replicated field belongs in fill, changed
// and clear alike. If it is missing from changed, a change of that field alone sends nothing; if
// it is missing from clear, the field is sent again for as long as its flag stays set.
struct InventoryBlock {
  using Component = inventory::InventoryComponent;
  using Message = protos::InventoryComponentRepl;
  // The hat, item and shield kinds need the -1 for an empty slot; the two skin indices are plain
  // numbers and go out as stored.
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put_inventory_kind(m.active_hat_type, c.active_hat_type, full);
    put_inventory_kind(m.active_item_type, c.active_item_type, full);
    put(m.active_item_skin_idx, c.active_item_skin_idx, full);
    put_inventory_kind(m.active_shield_type, c.active_shield_type, full);
    put(m.active_shield_skin_idx, c.active_shield_skin_idx, full);
  }
  static bool changed(const Component& c) {
    return any_dirty(c.active_hat_type, c.active_item_type, c.active_item_skin_idx, c.active_shield_type,
                     c.active_shield_skin_idx);
  }
  static void clear(Component& c) {
    clear_dirty(c.active_hat_type, c.active_item_type, c.active_item_skin_idx, c.active_shield_type,
                c.active_shield_skin_idx);
  }
};

// A lying item: its kind, count and owner tag (absent for an item anyone may take).
struct DropBlock {
  using Component = drop::DropComponent;
  using Message = protos::DropComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.item_type, c.item_type, full);
    put(m.item_count, c.item_count, full);
    put_optional(m.lock_hash, c.lock_hash, full);
  }
  // Removing the owner tag counts as a change although put_optional then leaves it out, so the
  // record can go out with no field set.
  static bool changed(const Component& c) { return any_dirty(c.item_type, c.item_count, c.lock_hash); }
  static void clear(Component& c) { clear_dirty(c.item_type, c.item_count, c.lock_hash); }
};

struct HealthBlock {
  using Component = health::HealthComponent;
  using Message = protos::HealthComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.health, c.health, full);
    put(m.max_health, c.max_health, full);
  }
  // The same condition as for transforms applies: a health change made while the storage's
  // announcements are off is missed by the short route in collect_changed.
  static constexpr bool writes_announced = true;
  static bool changed(const Component& c) { return any_dirty(c.health, c.max_health); }
  static void clear(Component& c) { clear_dirty(c.health, c.max_health); }
};

struct ExperienceBlock {
  using Component = experience::ExperienceComponent;
  using Message = protos::ExperienceComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) { put(m.level, c.level, full); }
  // Only the level is replicated; the experience count goes to its owner elsewhere.
  static bool changed(const Component& c) { return c.level.dirty; }
  static void clear(Component& c) { clear_dirty(c.level); }
};

struct TrapBlock {
  using Component = traps::TrapComponent;
  using Message = protos::TrapComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    // A trap holding nobody has no id in either form, so a release by itself adds nothing to the
    // message.
    put_optional(m.trapped_id, c.trapped_id, full);
  }
  static bool changed(const Component& c) { return c.trapped_id.dirty; }
  static void clear(Component& c) { clear_dirty(c.trapped_id); }
};

struct SacrificesBlock {
  using Component = sacrifices::SacrificesComponent;
  using Message = protos::SacrificesComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    // Follows the trap's rule: the id is present only while there is a target.
    put_optional(m.target_id, c.target_id, full);
  }
  static bool changed(const Component& c) { return c.target_id.dirty; }
  static void clear(Component& c) { clear_dirty(c.target_id); }
};

struct DoorBlock {
  using Component = interaction::DoorComponent;
  using Message = protos::DoorComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) { put(m.is_opened, c.is_opened, full); }
  static bool changed(const Component& c) { return c.is_opened.dirty; }
  static void clear(Component& c) { clear_dirty(c.is_opened); }
};

struct ConsumerBlock {
  using Component = consumer::ConsumerComponent;
  using Message = protos::ConsumerComponentRepl;
  // A plain value, so a progress that falls back to 0 is sent as an explicit 0 and is not mistaken
  // for an unchanged one.
  static void fill(const Component& c, Message& m, bool full, FrameSink&) { put(m.progress, c.progress, full); }
  static bool changed(const Component& c) { return c.progress.dirty; }
  static void clear(Component& c) { clear_dirty(c.progress); }
};

struct ProducerBlock {
  using Component = producer::ProducerComponent;
  using Message = protos::ProducerComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.item_type, c.item_type, full);
    put(m.item_count, c.item_count, full);
    put(m.item_count_max, c.item_count_max, full);
  }
  static bool changed(const Component& c) { return any_dirty(c.item_type, c.item_count, c.item_count_max); }
  static void clear(Component& c) { clear_dirty(c.item_type, c.item_count, c.item_count_max); }
};

struct PortalBlock {
  using Component = portal::PortalComponent;
  using Message = protos::PortalComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) { put(m.is_enabled, c.is_enabled, full); }
  static bool changed(const Component& c) { return c.is_enabled.dirty; }
  static void clear(Component& c) { clear_dirty(c.is_enabled); }
};

struct TeamBlock {
  using Component = teams::TeamComponent;
  using Message = protos::TeamComponentRepl;
  // The id and name vanish from the message when they are empty, while is_admin is a plain value,
  // so losing the admin role does go out as false.
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put_optional(m.team_id, c.team_id, full);
    put_optional(m.team_name, c.team_name, full);
    put(m.is_admin, c.is_admin, full);
  }
  static bool changed(const Component& c) { return any_dirty(c.team_id, c.team_name, c.is_admin); }
  static void clear(Component& c) { clear_dirty(c.team_id, c.team_name, c.is_admin); }
};

struct ChildBlock {
  using Component = hierarchy::ChildComponent;
  using Message = protos::ChildComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) { put(m.parent_id, c.parent_id, full); }
  static bool changed(const Component& c) { return c.parent_id.dirty; }
  static void clear(Component& c) { clear_dirty(c.parent_id); }
};

struct AppearanceBlock {
  using Component = accounts::AppearanceComponent;
  using Message = protos::AppearanceComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.skin_idx, c.skin_idx, full);
    put(m.primary_color_idx, c.primary_color_idx, full);
    put(m.secondary_color_idx, c.secondary_color_idx, full);
  }
  static bool changed(const Component& c) { return any_dirty(c.skin_idx, c.primary_color_idx, c.secondary_color_idx); }
  static void clear(Component& c) { clear_dirty(c.skin_idx, c.primary_color_idx, c.secondary_color_idx); }
};

// Either value changing sends the whole list, empty while the badges are hidden.
struct BadgeBlock {
  using Component = authentication::BadgeComponent;
  using Message = protos::BadgeComponentRepl;
  // Both forms are the same, so `full` is not used. Hiding the badges {3, 5} sends an empty list
  // and showing them again sends both, because a change of hide_badges alone also makes changed()
  // true.
  static void fill(const Component& c, Message& m, bool, FrameSink&) {
    if (!c.hide_badges.value) widen_byte_codes(c.badges.value, m.badges);
  }
  static bool changed(const Component& c) { return any_dirty(c.badges, c.hide_badges); }
  static void clear(Component& c) { clear_dirty(c.badges, c.hide_badges); }
};

// A bag: both forms carry the whole grid. Besides its grid's flag, every
// write access to a bag counts as a change of it: the bag storage announces
// each one, and the block reads those announcements (`tracked`).
struct BagBlock {
  using Component = inventory::BagComponent;
  using Message = protos::BagComponentRepl;
  static constexpr bool tracked = true;
  // The grid is rebuilt whole each time, so a write that reached a slot without setting the grid's
  // flag still goes out complete once the announcement has reported the bag.
  static void fill(const Component& c, Message& m, bool, FrameSink&) { m.grid = flatten_bag_grid(c.grid.value); }
  static bool changed(const Component& c) { return c.grid.dirty; }
  static void clear(Component& c) { clear_dirty(c.grid); }
};

struct FireTowerBlock {
  using Component = environment::FireTowerComponent;
  using Message = protos::FireTowerComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.current_angle, c.current_angle, full);
  }
  static bool changed(const Component& c) { return c.current_angle.dirty; }
  static void clear(Component& c) { clear_dirty(c.current_angle); }
};

struct TransportBlock {
  using Component = transport::TransportComponent;
  using Message = protos::TransportComponentRepl;
  // Steering and gas have separate flags, so a change of one leaves the other out of the changed
  // form.
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.steering, c.steering, full);
    put(m.gas, c.gas, full);
  }
  static bool changed(const Component& c) { return any_dirty(c.steering, c.gas); }
  static void clear(Component& c) { clear_dirty(c.steering, c.gas); }
};

struct CharacterBlock {
  using Component = character::CharacterComponent;
  using Message = protos::CharacterComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) { put(m.transport, c.transport, full); }
  static bool changed(const Component& c) { return c.transport.dirty; }
  static void clear(Component& c) { clear_dirty(c.transport); }
};

struct VisibilityBlock {
  using Component = visibility::VisibilityComponent;
  using Message = protos::VisibilityComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.visibility, c.visibility, full);
  }
  static bool changed(const Component& c) { return c.visibility.dirty; }
  static void clear(Component& c) { clear_dirty(c.visibility); }
};

struct KillCounterBlock {
  using Component = progression::KillCounterComponent;
  using Message = protos::KillCounterComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) { put(m.kill_badge, c.kill_badge, full); }
  static bool changed(const Component& c) { return c.kill_badge.dirty; }
  static void clear(Component& c) { clear_dirty(c.kill_badge); }
};

struct GrapplingBlock {
  using Component = character::GrapplingComponent;
  using Message = protos::GrapplingComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put_optional(m.target, c.target, full);
    // Always two floats when sent; a hook without a point sends the origin.
    if (full || c.local_position.dirty) {
      // Unlike the target, a point that was cleared is still sent, as 0 and 0. By this field alone
      // a hook without a point looks the same as one at the origin.
      const Vec2 p = c.local_position.value.value_or(Vec2{});
      m.local_position.push_back(p.x);
      m.local_position.push_back(p.y);
    }
  }
  static bool changed(const Component& c) { return any_dirty(c.target, c.local_position); }
  static void clear(Component& c) { clear_dirty(c.target, c.local_position); }
};

// Seconds from the bar's start to the build moment as whole seconds plus
// nanoseconds; a start in the future counts as 0.
float elapsed_seconds(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) {
  // Equal instants also end here, so the subtraction below always gives a positive duration.
  if (start >= now) return 0.0f;
  const auto since = now - start;
  // For 2.5 seconds `whole` is 2 and `nanos` is 500000000, which gives 2 + 0.5. Taking the whole
  // seconds off first keeps the nanosecond part below one second.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole);
  return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

struct ProgressBarBlock {
  using Component = interaction::ProgressBarComponent;
  using Message = protos::ProgressBarComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink& sink) {
    put(m.progress, c.progress, full);
    put(m.speed, c.speed, full);
    // A bar without a start instant has no elapsed time, in either form.
    if ((full || c.started.dirty) && c.started.value) {
      // An elapsed time is sent instead of the start because a steady_clock instant means nothing
      // on another machine. A bar that began 3 seconds before the sink's build moment sends 3, so
      // the value depends on when the form is built, not only on the component.
      m.elapsed = protos::FloatValue(elapsed_seconds(*c.started.value, sink.build_moment()));
    }
    put(m.image, c.image, full);
  }
  static bool changed(const Component& c) { return any_dirty(c.progress, c.speed, c.started, c.image); }
  static void clear(Component& c) { clear_dirty(c.progress, c.speed, c.started, c.image); }
};

struct PlateBlock {
  using Component = environment::PlateComponent;
  using Message = protos::PlateComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) { put(m.label, c.label, full); }
  static bool changed(const Component& c) { return any_dirty(c.label); }
  static void clear(Component& c) { clear_dirty(c.label); }
};

// The monument powering a score tower or mine; absent while unlinked.
struct MonumentPoweredBlock {
  using Component = environment::MonumentPoweredComponent;
  using Message = protos::MonumentPoweredComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put_optional(m.monument, c.monument, full);
  }
  static bool changed(const Component& c) { return c.monument.dirty; }
  static void clear(Component& c) { clear_dirty(c.monument); }
};

struct ElectricalBlock {
  using Component = environment::ElectricalComponent;
  using Message = protos::ElectricalComponentRepl;
  // Each of the three states has its own flag, and false is sent like any other value, so
  // switching off reaches the clients.
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.energized, c.energized, full);
    put(m.overload, c.overload, full);
    put(m.enabled, c.enabled, full);
  }
  static bool changed(const Component& c) { return any_dirty(c.energized, c.overload, c.enabled); }
  static void clear(Component& c) { clear_dirty(c.energized, c.overload, c.enabled); }
};

struct CasinoBlock {
  using Component = interaction::CasinoComponent;
  using Message = protos::CasinoComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.visible_item, c.visible_item, full);
    put(m.visible_item_count, c.visible_item_count, full);
    put(m.visible_item_durability, c.visible_item_durability, full);
    put(m.current_state, c.current_state, full);
  }
  // A change of any of the four values makes the casino due, but fill then sends only those whose
  // flags are set.
  static bool changed(const Component& c) {
    return any_dirty(c.visible_item, c.visible_item_count, c.visible_item_durability, c.current_state);
  }
  static void clear(Component& c) {
    clear_dirty(c.visible_item, c.visible_item_count, c.visible_item_durability, c.current_state);
  }
};

struct ImageBlock {
  using Component = script::ImageComponent;
  using Message = protos::ImageComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.image, c.image, full);
    put(m.layer, c.layer, full);
    put(m.scale_x, c.scale_x, full);
    put(m.scale_y, c.scale_y, full);
  }
  static bool changed(const Component& c) { return any_dirty(c.image, c.layer, c.scale_x, c.scale_y); }
  static void clear(Component& c) { clear_dirty(c.image, c.layer, c.scale_x, c.scale_y); }
};

struct TileImageBlock {
  using Component = tiled::TileImageComponent;
  using Message = protos::TileImageComponentRepl;
  // Each value has its own flag, so mirroring a tile sends just that one flip value, while the
  // full form sends all eight.
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.tileset_index, c.tileset_index, full);
    put(m.tile_id, c.tile_id, full);
    put(m.flip_h, c.flip_h, full);
    put(m.flip_v, c.flip_v, full);
    put(m.flip_d, c.flip_d, full);
    put(m.layer, c.layer, full);
    put(m.scale_x, c.scale_x, full);
    put(m.scale_y, c.scale_y, full);
  }
  static bool changed(const Component& c) {
    return any_dirty(c.tileset_index, c.tile_id, c.flip_h, c.flip_v, c.flip_d, c.layer, c.scale_x, c.scale_y);
  }
  static void clear(Component& c) {
    clear_dirty(c.tileset_index, c.tile_id, c.flip_h, c.flip_v, c.flip_d, c.layer, c.scale_x, c.scale_y);
  }
};

// The kinds travel in an Int32Array so that "now empty" (present, empty)
// differs from "unchanged" (absent); the time lists are plain lists, sent
// empty when unchanged.
struct BuffBlock {
  using Component = buff::BuffComponent;
  using Message = protos::BuffComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    if (full || c.replicated_buffs.dirty) {
      // The list is created before it is filled, so losing the last buff sends a present but empty
      // list. Filling it only when there are codes would make that case look unchanged.
      m.replicated_buffs.emplace();
      widen_byte_codes(c.replicated_buffs.value, m.replicated_buffs->value);
    }
    // On the wire an emptied time list looks like an unchanged one, so it takes the kinds above to
    // tell a client that no buffs are left.
    if (full || c.replicated_timeouts.dirty) m.replicated_timeouts = c.replicated_timeouts.value;
    if (full || c.replicated_max_timeouts.dirty) m.replicated_max_timeouts = c.replicated_max_timeouts.value;
  }
  static bool changed(const Component& c) {
    return any_dirty(c.replicated_buffs, c.replicated_timeouts, c.replicated_max_timeouts);
  }
  static void clear(Component& c) { clear_dirty(c.replicated_buffs, c.replicated_timeouts, c.replicated_max_timeouts); }
};

struct SkillTreeBlock {
  using Component = progression::SkillTreeComponent;
  using Message = protos::SkillTreeComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.current_level, c.current_level, full);
  }
  // Only the level is replicated; the other values go to the owner elsewhere.
  static bool changed(const Component& c) { return c.current_level.dirty; }
  static void clear(Component& c) { clear_dirty(c.current_level); }
};

struct SmelterBlock {
  using Component = crafting::SmelterComponent;
  using Message = protos::SmelterComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.timeout, c.timeout, full);
    put(m.current_max_timeout, c.current_max_timeout, full);
    put(m.is_processing, c.is_processing, full);
    put(m.is_empty, c.is_empty, full);
  }
  // The time left counts as a change too, so a smelter is due whenever its timeout was marked
  // dirty, even if its two states stayed the same.
  static bool changed(const Component& c) {
    return any_dirty(c.timeout, c.current_max_timeout, c.is_processing, c.is_empty);
  }
  static void clear(Component& c) { clear_dirty(c.timeout, c.current_max_timeout, c.is_processing, c.is_empty); }
};

// A building site: the kind it becomes and its countdown. The scaffold step
// writes the countdown every tick, so the site goes out on the throttle ticks
// only and its flags stay as they are.
struct ScaffoldBlock {
  using Component = building::ScaffoldComponent;
  using Message = protos::ScaffoldComponentRepl;
  static void fill(const Component& c, Message& m, bool full, FrameSink&) {
    put(m.ty, c.ty, full);
    put(m.timeout, c.timeout, full);
    put(m.max_timeout, c.max_timeout, full);
  }
  // This record has no clear(), and throttled_block puts a null pointer in its place. A flag that
  // was set therefore stays set, and the site is collected again on each later pass.
  static bool changed(const Component& c) { return any_dirty(c.ty, c.timeout, c.max_timeout); }
};

// ---- the table ----

// The block's record, cleared, for one entity's form: one per block and
// thread, so that the lists and texts a record fills keep their room from
// one entity to the next instead of being allocated for each. A form is
// appended to the frame before the next one is filled.
template <class B>
typename B::Message& scratch_message() {
  thread_local typename B::Message message;
  // The returned record is valid until the next call for the same block on this thread. Without
  // this clear, values of the former entity would remain, since fill writes only the fields that
  // are present and appends to some lists.
  message.clear();
  return message;
}

template <class B>
void full_form(const ecs::World& world, ecs::Entity entity, FrameSink& sink) {
  const auto* component = world.read<typename B::Component>().get(entity);
  // An entity without the component adds nothing, not even an empty frame, so a caller may offer
  // every block for every entity.
  if (!component) return;
  typename B::Message& message = scratch_message<B>();
  B::fill(*component, message, true, sink);
  sink.append(message);
}

// Called only for the entities that collect_changed reported this run.
template <class B>
void changed_form(const ecs::World& world, ecs::Entity entity, FrameSink& sink) {
  const auto* component = world.read<typename B::Component>().get(entity);
  if (!component) return;
  typename B::Message& message = scratch_message<B>();
  // With `full` false, the change flags choose the fields, so this has to run before clear_at
  // resets them; after it, most blocks would produce an empty record.
  B::fill(*component, message, false, sink);
  sink.append(message);
}

template <class B>
constexpr bool tracked() {
  // A block that does not declare the member counts as false, so only the blocks that differ from
  // the usual case have to name it.
  if constexpr (requires { B::tracked; }) {
    return B::tracked;
  } else {
    return false;
  }
}

// A block whose storage announces every write that can set a change flag
// (no writer of its component turns the announcements off): the instances
// written since the last run are the only ones that can have a flag set, so
// they are all that is tested, not every instance of the world (the map's
// static entities have a transform and health that never change).
template <class B>
constexpr bool writes_announced() {
  // Uses the same detection as tracked(): silence means false, and the block's instances are then
  // swept in full.
  if constexpr (requires { B::writes_announced; }) {
    return B::writes_announced;
  } else {
    return false;
  }
}

// Appends the indices of the instances that are due for a changed form. Announcing blocks with a
// valid reader test only what was written; without a reader, or when every_instance is set, they
// sweep all instances for flags, as the other blocks do. Tracked blocks sweep as well and then add
// the instances that were written.
template <class B>
void collect_changed(const ecs::World& world, ecs::ReaderId reader, bool every_instance,
                     std::vector<std::uint32_t>& indices) {
  const auto& storage = world.read<typename B::Component>();
  if constexpr (writes_announced<B>()) {
    if (reader.valid()) {
      // The events are read even if a sweep follows, so that the reader moves on and the next run
      // does not go through them again.
      const auto events = storage.read_events(reader);
      if (!every_instance) {
        for (const ecs::ComponentEvent& event : events) {
          if (event.kind == ecs::ComponentEventKind::removed) continue;
          // An instance may have been written and then removed within the same run, in which case
          // its index no longer leads to a component.
          const auto* component = storage.get_index(event.index);
          if (component != nullptr && B::changed(*component)) indices.push_back(event.index);
        }
        // Several writes to one instance give several events: 7, 3, 7 is sorted to 3, 7, 7 and cut
        // to 3, 7. Without this an entity would get the same record more than once.
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        return;
      }
    }
  }
  // The indices come from the storage's own mask, so each one has a component and the pointer is
  // used without a null test.
  storage.mask().for_each([&](std::uint32_t index) {
    if (B::changed(*storage.get_index(index))) indices.push_back(index);
  });
  if constexpr (tracked<B>()) {
    // Without a reader only the bags whose grid flag is set are reported; plain write accesses go
    // unnoticed.
    if (!reader.valid()) return;
    // Added or written since the last run, and still there.
    for (const ecs::ComponentEvent& event : storage.read_events(reader)) {
      // No flag is tested here, since for a tracked block the write itself is the change. The
      // second test drops the instances that were removed after their write.
      if (event.kind != ecs::ComponentEventKind::removed && storage.contains_index(event.index)) {
        indices.push_back(event.index);
      }
    }
    // A bag with its flag set was found by the sweep and again by its event, so duplicates are
    // usual here.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  }
}

// Both kinds read the storage's events, each for its own reason: tracked blocks to find more
// changes, announcing blocks to test fewer instances.
template <class B>
constexpr bool reads_changes() {
  return tracked<B>() || writes_announced<B>();
}

// Registers with the component's storage; the id that comes back is what collect_changed later
// takes to get the writes since its last run.
template <class B>
ecs::ReaderId register_change_reader(ecs::World& world) {
  return world.write<typename B::Component>().register_reader();
}

template <class B>
void clear_at(ecs::World& world, std::span<const std::uint32_t> indices) {
  auto& storage = world.write<typename B::Component>();
  // Resetting flags needs mutable access, which would itself be announced as a write. A bag would
  // then be reported as changed again after each clearing, without end. The announcements are
  // therefore off during the loop, and the earlier setting is put back afterwards, whichever it
  // was.
  const bool emitted = storage.emit_modified();
  storage.set_emit_modified(false);
  for (const std::uint32_t index : indices) {
    // The component may have gone between collecting and clearing; such an index is skipped.
    if (auto* component = storage.get_mut_index(index)) B::clear(*component);
  }
  storage.set_emit_modified(emitted);
}

// Hands out the storage as its untyped base, so a user of the table can work with it without
// naming the component type.
template <class B>
const ecs::StorageBase* storage_of(const ecs::World& world) {
  return &world.read<typename B::Component>();
}

template <class B>
constexpr ComponentBlock block(std::string_view component) {
  // Stays null for blocks that find their changes by flags alone, so no reader is registered whose
  // events nobody would read.
  ecs::ReaderId (*reader)(ecs::World&) = nullptr;
  if constexpr (reads_changes<B>()) reader = &register_change_reader<B>;
  return {component, BlockForms::full_and_changed, &full_form<B>, &changed_form<B>, &collect_changed<B>, &clear_at<B>,
          reader,    &ecs::type_index<typename B::Component>, &storage_of<B>};
}
template <class B>
constexpr ComponentBlock throttled_block(std::string_view component) {
  // The null pointers stand for the full form, the clearing and the reader, in that order. Whoever
  // walks the table has to test them before calling, since this row offers only the changed form
  // and the collecting.
  return {component, BlockForms::throttled_changed_only, nullptr, &changed_form<B>, &collect_changed<B>, nullptr,
          nullptr,   &ecs::type_index<typename B::Component>, &storage_of<B>};
}
constexpr ComponentBlock not_built(std::string_view component) {
  return {component, BlockForms::full_and_changed, nullptr, nullptr, nullptr, nullptr};
}

// A new component needs a block record, a row here, its record in register_block_storages and a
// higher count in the assertion below. The name in a row is free text that the compiler does not
// compare with the record's component.
constexpr ComponentBlock kBlocks[] = {
    block<TransformBlock>("TransformComponent"),
    block<NameBlock>("NameComponent"),
    block<InventoryBlock>("InventoryComponent"),
    block<DropBlock>("DropComponent"),
    block<HealthBlock>("HealthComponent"),
    block<ExperienceBlock>("ExperienceComponent"),
    block<TrapBlock>("TrapComponent"),
    block<DoorBlock>("DoorComponent"),
    block<TeamBlock>("TeamComponent"),
    block<ChildBlock>("ChildComponent"),
    block<AppearanceBlock>("AppearanceComponent"),
    block<BadgeBlock>("BadgeComponent"),
    block<BagBlock>("BagComponent"),
    block<FireTowerBlock>("FireTowerComponent"),
    block<TransportBlock>("TransportComponent"),
    block<CharacterBlock>("CharacterComponent"),
    block<ConsumerBlock>("ConsumerComponent"),
    block<PortalBlock>("PortalComponent"),
    block<VisibilityBlock>("VisibilityComponent"),
    block<ProducerBlock>("ProducerComponent"),
    block<KillCounterBlock>("KillCounterComponent"),
    block<GrapplingBlock>("GrapplingComponent"),
    block<ProgressBarBlock>("ProgressBarComponent"),
    block<ElectricalBlock>("ElectricalComponent"),
    block<PlateBlock>("PlateComponent"),
    block<CasinoBlock>("CasinoComponent"),
    block<ImageBlock>("ImageComponent"),
    block<TileImageBlock>("TileImageComponent"),
    block<BuffBlock>("BuffComponent"),
    block<MonumentPoweredBlock>("MonumentPoweredComponent"),
    block<SkillTreeBlock>("SkillTreeComponent"),
    block<SacrificesBlock>("SacrificesComponent"),
    block<SmelterBlock>("SmelterComponent"),
    throttled_block<ScaffoldBlock>("ScaffoldComponent"),
};
// Stops the build when a row is added or dropped without a matching change here; it does not check
// the list in register_block_storages.
static_assert(std::size(kBlocks) == 34);

template <class... B>
void register_storages(ecs::World& world) {
  (world.register_component<typename B::Component>(), ...);
}

}  // namespace

void FrameSink::append(protos::MessageType type, const protos::ProtoMessage& message) {
  // Element of `messages` (field 2): a nested record {msg (field 1): frame}.
  // The frame is the checksum byte, the type byte and the body.
  const std::size_t frame = message.compute_size() + 2;
  // A length stands before the bytes it counts, so both are computed ahead. A body of 198 bytes
  // gives a frame of 200, whose length takes 2 bytes, and an element of 1 + 2 + 200 = 203.
  const std::size_t element = 1 + protos::varint_size(frame) + frame;
  // This tag is field 2 with the length-delimited wire type, (2 << 3) | 2; the 0x0A below is field
  // 1 in the same way, (1 << 3) | 2.
  out_.push_back(0x12);
  protos::append_varint(out_, element);
  out_.push_back(0x0A);
  protos::append_varint(out_, frame);
  // The codec has to append exactly `frame` bytes, because the lengths already written cannot be
  // corrected; one byte more or less would shift everything that follows.
  codec_.append_frame(out_, type, message);
  ++frames_;
}

// The span views a constant table with static lifetime, so it may be kept for as long as the
// program runs.
std::span<const ComponentBlock> component_blocks() { return kBlocks; }

// Lists the same 34 records as kBlocks, in a slightly different order. The two lists are kept in
// step by hand.
void register_block_storages(ecs::World& world) {
  register_storages<TransformBlock, NameBlock, InventoryBlock, DropBlock, HealthBlock, ExperienceBlock, TrapBlock,
                    DoorBlock, TeamBlock, ChildBlock, AppearanceBlock, BadgeBlock, BagBlock, FireTowerBlock,
                    TransportBlock,
                    CharacterBlock, ConsumerBlock, VisibilityBlock, ProducerBlock, KillCounterBlock, GrapplingBlock,
                    ProgressBarBlock, ElectricalBlock, PlateBlock, CasinoBlock, ImageBlock, TileImageBlock, BuffBlock,
                    SkillTreeBlock, SacrificesBlock, SmelterBlock, PortalBlock, MonumentPoweredBlock,
                    ScaffoldBlock>(world);
}

// Keeps the table's order and returns an empty list when each row is built. The names view string
// literals, so they outlive the call.
std::vector<std::string_view> missing_block_components() {
  std::vector<std::string_view> out;
  for (const ComponentBlock& b : kBlocks) {
    if (!b.built()) out.push_back(b.component);
  }
  return out;
}

// Writes the slot count and then four numbers for each slot: index, count, kind, durability. Two
// slots, the first with 3 items of kind 12 at durability 50 and the second empty, give 2, 0, 3,
// 12, 50, 1, 0, 0, 0, which is the 1 + 4 * 2 numbers reserved.
std::vector<std::int32_t> flatten_bag_grid(const inventory::Grid& grid) {
  std::vector<std::int32_t> out;
  out.reserve(1 + 4 * grid.slots.size());
  out.push_back(static_cast<std::int32_t>(grid.slots.size()));
  for (std::size_t i = 0; i < grid.slots.size(); ++i) {
    out.push_back(static_cast<std::int32_t>(i));
    const auto& stack = grid.slots[i].stack;
    if (!stack) {
      // An empty slot keeps its four places, so slot i always begins at position 1 + 4 * i;
      // leaving the zeros out would shift all the slots behind it.
      out.insert(out.end(), {0, 0, 0});
      continue;
    }
    out.push_back(static_cast<std::int32_t>(stack->count));
    out.push_back(static_cast<std::int32_t>(stack->kind()));
    out.push_back(stack->item.durability);
  }
  return out;
}

}  // namespace velmoran::modules::replication
