#pragma once
// The steps of the components only placed objects carry: the fuel of heat
// and cold stations, the text of sign plates and the loot of crates.
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"
#include "modules/consumer/components.h"
#include "modules/consumer/settings.h"
#include "modules/environment/components.h"
#include "modules/lootbox/components.h"
#include "modules/lootbox/settings.h"

namespace velmoran::entities::prefab {

// Empty ("sword" as fuel, every count and clock 0, progress 0 going out with
// the first replication), then the ".consumer" keys. A new station holds no
// fuel: neither `item_count` nor `progress` is read.
template <>
struct Step<modules::consumer::ConsumerComponent> {
  static void preset(modules::consumer::ConsumerComponent& consumer, const BuildContext&) {
    consumer = modules::consumer::ConsumerComponent{};
    fresh(consumer.progress);
  }
  static void read(modules::consumer::ConsumerComponent& consumer, const BuildContext& context) {
    modules::consumer::read_consumer_config(consumer, context.prefix, context.config);
  }
};

// No reader: a plate starts with an empty text that its owner writes later.
template <>
struct Step<modules::environment::PlateComponent> {
  static void preset(modules::environment::PlateComponent& plate, const BuildContext&) {
    plate = modules::environment::PlateComponent{};
    fresh(plate.label);
  }
  static void read(modules::environment::PlateComponent&, const BuildContext&) {}
};

// Closed, no loot, opened by a bronze key; then ".crate.sets" and ".crate.key_type".
template <>
struct Step<modules::lootbox::CrateComponent> {
  static void preset(modules::lootbox::CrateComponent& crate, const BuildContext&) {
    crate = modules::lootbox::CrateComponent{};
  }
  static void read(modules::lootbox::CrateComponent& crate, const BuildContext& context) {
    modules::lootbox::read_crate_config(crate, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab
