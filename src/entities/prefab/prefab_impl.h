#pragma once
// The templates of prefab.h.
#include <array>

#include "core/argconfig/settings_reader.h"
#include "entities/components.h"
#include "modules/id/components.h"
#include "modules/id/id_counter.h"

namespace velmoran::entities::prefab {

template <class S>
typename S::Bundle build_kind(const Kind<S>& kind, std::string_view prefix, const Config& config, IdDraw draw) {
  using Bundle = typename S::Bundle;
  Bundle bundle;
  if constexpr (holds<modules::id::IdComponent, Bundle>) {
    if (draw == IdDraw::draw) std::get<modules::id::IdComponent>(bundle).id = modules::id::next_entity_id();
  }
  const BuildContext context{prefix, config, kind.code, kind.minimap, kind.interact};
  std::apply(
      [&](auto&... component) {
        (Step<std::remove_cvref_t<decltype(component)>>::preset(component, context), ...);
      },
      bundle);
  if (kind.preset != nullptr) kind.preset(bundle);
  std::apply(
      [&](auto&... component) { (Step<std::remove_cvref_t<decltype(component)>>::read(component, context), ...); },
      bundle);
  if (kind.read != nullptr) kind.read(bundle, context);
  if (kind.fix != nullptr) kind.fix(bundle);
  return bundle;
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
  // makes over and over.
  constexpr std::size_t kEntries = 8;
  thread_local std::array<Entry, kEntries> entries;
  thread_local std::size_t next_victim = 0;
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
    found->bundle.emplace(build_kind(kind, prefix, config, IdDraw::none));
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
std::optional<typename S::Bundle> try_build_kind(const Kind<S>& kind, std::string_view prefix, const Config& config) {
  try {
    if (kind.cacheable) return build_kind_cached(kind, prefix, config);
    return build_kind(kind, prefix, config);
  } catch (const settings::SettingsError& error) {
    report_refused_build(kind.code, error.what());
    return std::nullopt;
  }
}

}  // namespace velmoran::entities::prefab
