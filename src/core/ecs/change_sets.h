#pragma once
// The change events a tracking system read in one run, sorted into bit sets
// by kind, so that it can handle removals before insertions, each in
// ascending index order, whatever order the events came in.
#include <span>

#include "core/ecs/bitset.h"
#include "core/ecs/component.h"

namespace velmoran::ecs {

struct ChangeSets {
  BitSet inserted;
  BitSet modified;
  BitSet removed;

  // Replaces the sets with the kinds of `events`.
  void collect(std::span<const ComponentEvent> events) {
    inserted.clear();
    modified.clear();
    removed.clear();
    for (const ComponentEvent& e : events) {
      switch (e.kind) {
        case ComponentEventKind::inserted: inserted.add(e.index); break;
        case ComponentEventKind::modified: modified.add(e.index); break;
        case ComponentEventKind::removed: removed.add(e.index); break;
      }
    }
  }
};

}  // namespace velmoran::ecs
