#pragma once
// Entity handles: an index into the component storages plus a generation that
// tells apart the successive occupants of one index.
#include <fmt/core.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmoran::ecs {

// An entity is an index (reused after the entity has died) and a generation
// (never 0 for a real entity). Two handles are equal only when both parts match,
// so a handle kept past its entity's death never names the index's next occupant.
// The default handle {0, 0} names no entity and is never alive.
struct Entity {
  std::uint32_t index = 0;
  std::int32_t generation = 0;

  friend constexpr bool operator==(Entity, Entity) = default;
};

// The largest index handed out; the index space is exhausted after it.
inline constexpr std::uint32_t kMaxEntityIndex = 0xFFFF'FFFEu;

// The generation that follows `g`: counts up and wraps from the largest
// signed 32-bit value back to 1, so it is never 0 nor negative. A handle that
// survives 2^31 - 1 reuses of its index would compare equal again; nothing in
// the server keeps a handle that long.
constexpr std::int32_t next_generation(std::int32_t g) { return g >= 0x7FFF'FFFF || g < 1 ? 1 : g + 1; }

// The debug form, "Entity(<index>, Generation(<generation>))", as the
// formatter below writes it into log lines.
std::string debug_string(Entity e);

struct EntityHash {
  std::size_t operator()(Entity e) const noexcept {
    std::uint64_t v = (std::uint64_t(std::uint32_t(e.generation)) << 32) | e.index;
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return std::size_t(v);
  }
};

}  // namespace velmoran::ecs

template <>
struct std::hash<velmoran::ecs::Entity> : velmoran::ecs::EntityHash {};

// Every log line and report writes an entity as "Entity(5, Generation(1))":
// VLOG_INFO(target, "Removed {}", entity). No format options are taken.
template <>
struct fmt::formatter<velmoran::ecs::Entity> {
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) { return ctx.begin(); }
  // Formats into a string first: the detail::vformat_to that format_to calls
  // has another mangled name under clang than in the GCC-built libfmt, which
  // would leave the fuzz build's link unresolved.
  template <class FormatContext>
  auto format(velmoran::ecs::Entity e, FormatContext& ctx) const -> decltype(ctx.out()) {
    const std::string text = fmt::format("Entity({}, Generation({}))", e.index, e.generation);
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
