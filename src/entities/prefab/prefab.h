#pragma once
// Prefabs as data. A component set is a list of component types in insertion
// order; a kind's bundle is the tuple of its components. A kind is a row: its
// code, its set, and the values fixed for it (minimap entry, interaction
// record, and a kind's own defaults, readers and constants as hooks). One
// generic builder, one spawner and one deferred spawner serve every row.
//
// The builder, in this order: draws the id (when the set holds an
// IdComponent), sets every component to its step's default (steps.h), lets the
// row change the defaults of its kind, runs every component's reader with the
// prefix, then the row's own readers and constants. A reader changes only its
// own component, so the order of the readers has no effect.
//
// A reader that meets a value it cannot accept in any form (a tag name that
// names no tag, a shape that is neither cuboid nor circle, ...) throws
// settings::SettingsError naming the key. The start-up check (BadValue::stop)
// lets it through, so a bad bundled section or map object stops the server;
// a build while the game runs (BadValue::keep) logs it once per kind and
// message and keeps the builder's values of that component.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/bundle.h"
#include "entities/kinds.h"
#include "entities/prefab/entry.h"
#include "modules/health/components.h"
#include "modules/interaction/components.h"
#include "modules/minimap/components.h"

namespace velmoran::modules::experience {
struct ExperienceComponent;
}  // namespace velmoran::modules::experience

namespace velmoran::entities::prefab {

// ---- component sets --------------------------------------------------------

template <class... Cs>
struct Set {
  using Bundle = std::tuple<Cs...>;
};

namespace detail {
template <class... Sets>
struct Concat;
template <class... A>
struct Concat<Set<A...>> {
  using type = Set<A...>;
};
template <class... A, class... B, class... Rest>
struct Concat<Set<A...>, Set<B...>, Rest...> {
  using type = typename Concat<Set<A..., B...>, Rest...>::type;
};
template <class C, class Tuple>
struct Holds;
template <class C, class... Cs>
struct Holds<C, std::tuple<Cs...>> : std::bool_constant<(std::is_same_v<C, Cs> || ...)> {};
}  // namespace detail

// The sets one after the other, in order: SetOf<B, DR, HP, Set<X>>.
template <class... Sets>
using SetOf = typename detail::Concat<Sets...>::type;

// Whether the bundle holds a component of type C.
template <class C, class Bundle>
inline constexpr bool holds = detail::Holds<C, Bundle>::value;

// ---- rows --------------------------------------------------------------------

// Whether a build draws an entity id: a build that only checks the settings
// (at start-up) or fills the cache draws none.
enum class IdDraw : std::uint8_t { draw, none };

// What a build does with a value a reader refuses: stop (throw) or keep the
// builder's values of that component and go on.
enum class BadValue : std::uint8_t { stop, keep };

namespace detail {
// The bit of the row's own readers in the set of skipped readers.
inline constexpr std::size_t kRowReaders = 63;
}  // namespace detail

// The minimap entry most structures show: under the code of WoodWall, no flag.
inline constexpr modules::minimap::MinimapComponent kStructureMinimap{.icon = 16};

// What a component's step sees of the build.
struct BuildContext {
  std::string_view prefix;
  const Config& config;
  EntityType kind;
  const modules::minimap::MinimapComponent& minimap;
  const modules::interaction::InteractComponent& interact;
};

template <class S>
struct Kind {
  using Bundle = typename S::Bundle;

  EntityType code;
  // Fixed values, for kinds whose set holds the component.
  modules::minimap::MinimapComponent minimap = kStructureMinimap;
  modules::interaction::InteractComponent interact{};
  // The kind's own defaults, set after the steps' defaults and before any reader.
  void (*preset)(Bundle&) = nullptr;
  // The kind's own readers, after the components' readers.
  void (*read)(Bundle&, const BuildContext&) = nullptr;
  // The kind's constants, set last.
  void (*fix)(Bundle&) = nullptr;
  // False for a kind whose build must run anew for every entity (one that
  // draws random values while building); such a kind is never cached.
  bool cacheable = true;
};

// The step of one component: `preset` gives the builder's default, `read`
// runs the component's settings reader. Components without a specialisation
// (steps.h) start value-initialised and have no reader.
template <class C>
struct Step {
  static void preset(C&, const BuildContext&) {}
  static void read(C&, const BuildContext&) {}
};

// ---- building ----------------------------------------------------------------

// Builds the row's bundle from the settings under `prefix`; with
// BadValue::stop throws settings::SettingsError when a value cannot be accepted.
template <class S>
typename S::Bundle build_kind(const Kind<S>& kind, std::string_view prefix, const Config& config,
                              IdDraw draw = IdDraw::draw, BadValue bad = BadValue::stop);

// The same, cached: the first build for a settings revision and prefix (with
// no id) is kept by this thread, and later builds copy it and draw a fresh id.
// The settings do not change once loaded; another revision builds anew.
template <class S>
typename S::Bundle build_kind_cached(const Kind<S>& kind, std::string_view prefix, const Config& config);

// A value refused while the game runs, logged once per kind and message.
void report_kept_value(EntityType kind, std::string_view message);

// The build of the game's running time: cached when the row allows, and a
// refused value keeps the builder's values (logged once per kind and message).
template <class S>
typename S::Bundle try_build_kind(const Kind<S>& kind, std::string_view prefix, const Config& config);

// ---- spawning ----------------------------------------------------------------

// Writes "Entity spawned: <Kind>" when trace lines are on.
void trace_spawn(EntityType kind);

// Creates the entity and inserts the components now, in set order; needs the
// world exclusively.
template <class... Cs>
ecs::Entity spawn_kind(ecs::World& world, EntityType kind, std::tuple<Cs...> bundle) {
  trace_spawn(kind);
  return spawn_bundle(world, std::move(bundle));
}

// Creates the entity now (alive at once) and queues the inserts for the next
// world maintenance: safe inside a running system.
template <class... Cs>
ecs::Entity spawn_kind_lazy(ecs::World& world, EntityType kind, std::tuple<Cs...> bundle) {
  trace_spawn(kind);
  return spawn_bundle_lazy(world, kind, std::move(bundle));
}

// ---- the factory's view --------------------------------------------------------

namespace detail {
// The work of the factory's two operations, once per component set: the rows
// of one set share it, and each row's entry only names its row.
template <class S>
[[gnu::noinline]] ecs::Entity make_entity_of(const Kind<S>& kind, ecs::World& world, std::string_view prefix,
                                             const Config& config) {
  return spawn_kind(world, kind.code, try_build_kind(kind, prefix, config));
}

template <class S>
[[gnu::noinline]] void check_settings_of(const Kind<S>& kind, std::string_view prefix, const Config& config) {
  (void)build_kind(kind, prefix, config, IdDraw::none);
}
}  // namespace detail

template <const auto& kind>
ecs::Entity make_entity(ecs::World& world, std::string_view prefix, const Config& config) {
  return detail::make_entity_of(kind, world, prefix, config);
}

template <const auto& kind>
void check_settings(std::string_view prefix, const Config& config) {
  detail::check_settings_of(kind, prefix, config);
}

template <const auto& kind>
constexpr PrefabEntry entry() {
  using Bundle = typename std::remove_cvref_t<decltype(kind)>::Bundle;
  return PrefabEntry{kind.code, &make_entity<kind>, &check_settings<kind>,
                     holds<modules::health::HealthComponent, Bundle>,
                     holds<modules::experience::ExperienceComponent, Bundle>, /*requires_start_health=*/false};
}

}  // namespace velmoran::entities::prefab

#include "entities/prefab/prefab_impl.h"
