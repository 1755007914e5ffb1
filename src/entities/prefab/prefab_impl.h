#pragma once
// The templates of prefab.h.
#include <array>
#include <memory>

#include "core/argconfig/settings_reader.h"
#include "entities/components.h"
#include "modules/id/components.h"
#include "modules/id/id_counter.h"

namespace velmoran::entities::prefab {

namespace detail {

// A component's default and reader, out of line: one copy per component type
// serves every set that holds it, so a set's builder is a row of calls.
template <class C>
[[gnu::noinline]] void run_preset(C& component, const BuildContext& context) {
  Step<C>::preset(component, context);
}
template <class C>
[[gnu::noinline]] void run_read(C& component, const BuildContext& context) {
  Step<C>::read(component, context);
}

// Runs the reader of every component not in `skipped` (a bit per position in
// the set; bit 63 stands for the row's own readers), keeping in `reading` the
// position of the reader at work, so that a refusal can name it.
template <class S, class Bundle, std::size_t... I>
void read_components(const Kind<S>& kind, Bundle& bundle, const BuildContext& context, std::uint64_t skipped,
                     std::size_t& reading, std::index_sequence<I...>) {
  (([&] {
     if ((skipped >> I & 1u) != 0) return;
     reading = I;
     using C = std::tuple_element_t<I, Bundle>;
     run_read<C>(std::get<I>(bundle), context);
   }()),
   ...);
  if (kind.read != nullptr && (skipped >> kRowReaders & 1u) == 0) {
    reading = kRowReaders;
    kind.read(bundle, context);
  }
}

}  // namespace detail

template <class S>
typename S::Bundle build_kind(const Kind<S>& kind, std::string_view prefix, const Config& config, IdDraw draw,
                              BadValue bad) {
  using Bundle = typename S::Bundle;
  static_assert(std::tuple_size_v<Bundle> < detail::kRowReaders, "a set holds fewer components than a word has bits");
  std::uint64_t id = 0;
  if constexpr (holds<modules::id::IdComponent, Bundle>) {
    if (draw == IdDraw::draw) id = modules::id::next_entity_id();
  }
  const BuildContext context{prefix, config, kind.code, kind.minimap, kind.interact};
  // A reader that refuses a value is skipped on a second pass that starts
  // from the defaults again, so its component keeps the builder's values and
  // every other reader still runs; refusals are rare, so the first pass pays
  // nothing for it.
  std::uint64_t skipped = 0;
  for (;;) {
    Bundle bundle;
    if constexpr (holds<modules::id::IdComponent, Bundle>) std::get<modules::id::IdComponent>(bundle).id = id;
    std::apply(
        [&](auto&... component) {
          (detail::run_preset(component, context), ...);
        },
        bundle);
    if (kind.preset != nullptr) kind.preset(bundle);
    std::size_t reading = 0;
    try {
      detail::read_components(kind, bundle, context, skipped, reading,
                              std::make_index_sequence<std::tuple_size_v<Bundle>>{});
    } catch (const settings::SettingsError& error) {
      if (bad == BadValue::stop) throw;
      report_kept_value(kind.code, error.what());
      skipped |= std::uint64_t{1} << reading;
      continue;
    }
    if (kind.fix != nullptr) kind.fix(bundle);
    return bundle;
  }
}

template <class S>
typename S::Bundle build_kind_cached(const Kind<S>& kind, std::string_view prefix, const Config& config) {
  using Bundle = typename S::Bundle;
  struct Entry {
    const Kind<S>* kind = nullptr;
    std::uint64_t revision = 0;
    std::string prefix;
    std::optional<Bundle> bundle;
  };
  // Kinds of one set share the entries; a handful holds the kinds a world
  // makes over and over. Made on a thread's first use: there are a hundred
  // sets, and entries held in place would make every thread's static block
  // of thread-locals, which each thread zeroes when it starts, hold them all.
  constexpr std::size_t kEntries = 8;
  thread_local std::unique_ptr<std::array<Entry, kEntries>> made;
  thread_local std::size_t next_victim = 0;
  if (!made) made = std::make_unique<std::array<Entry, kEntries>>();
  std::array<Entry, kEntries>& entries = *made;
  const std::uint64_t revision = config.revision();
  Entry* found = nullptr;
  for (Entry& entry : entries) {
    if (entry.bundle && entry.kind == &kind && entry.revision == revision && entry.prefix == prefix) {
      found = &entry;
      break;
    }
  }
  if (found == nullptr) {
    found = &entries[next_victim];
    next_victim = (next_victim + 1) % kEntries;
    found->bundle.reset();
    found->bundle.emplace(build_kind(kind, prefix, config, IdDraw::none, BadValue::keep));
    found->kind = &kind;
    found->revision = revision;
    found->prefix = std::string(prefix);
  }
  Bundle bundle = *found->bundle;
  if constexpr (holds<modules::id::IdComponent, Bundle>) {
    std::get<modules::id::IdComponent>(bundle).id = modules::id::next_entity_id();
  }
  return bundle;
}

template <class S>
typename S::Bundle try_build_kind(const Kind<S>& kind, std::string_view prefix, const Config& config) {
  if (kind.cacheable) return build_kind_cached(kind, prefix, config);
  return build_kind(kind, prefix, config, IdDraw::draw, BadValue::keep);
}

}  // namespace velmoran::entities::prefab
