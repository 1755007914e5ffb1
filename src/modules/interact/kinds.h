#pragma once
// One row per interact kind: the step that handles it, the kind's own offer
// test and the pair of labels shown for an offered target. A kind whose
// handler is not built has no test and is never offered.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/ecs/world.h"
#include "modules/interaction/components.h"

namespace velmoran::modules::interact {

class OfferView;

// The kind's own test of a live target, reading the world through the view:
// nullopt refuses it; false shows the first label, true the second
// (closed/open, free/own, off/on, ...).
using KindTest = std::optional<bool> (*)(const OfferView& view, ecs::Entity player, ecs::Entity target);

struct KindRow {
  interaction::InteractKind kind;
  std::string_view handler;  // the dispatcher name of the handling step
  KindTest test;             // nullptr while the handler is not built
  std::uint8_t label;
  std::uint8_t other_label;
};

// The row of `kind`; nullptr for a number outside the table.
// Labels: none/item 0, unit 1/2 (follows/holds), door 3/4 (closed/open),
// chest 5, seat 6/7 (free/own), consumer 8/9 (empty/burning), producer 10 (items ready),
// switch 11/12 (off/on), plate 13, script 14, slot machine 15, premium slot
// machine 16.
const KindRow* kind_row(interaction::InteractKind kind);

}  // namespace velmoran::modules::interact
