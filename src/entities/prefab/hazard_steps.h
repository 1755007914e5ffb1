#pragma once
// The steps of the components only the mines carry: the resource mines'
// producer and the contact mines' trigger.
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"
#include "modules/deathoncollision/components.h"
#include "modules/deathoncollision/settings.h"
#include "modules/producer/components.h"
#include "modules/producer/settings.h"

namespace velmoran::entities::prefab {

// An empty stock of swords with no limit, no yield and no period; then the
// ".producer" keys. The period is read into the countdown too, so a new mine
// waits one full period before its first step. The three replicated fields
// go out with the first replication.
template <>
struct Step<modules::producer::ProducerComponent> {
  static void preset(modules::producer::ProducerComponent& producer, const BuildContext&) {
    producer = modules::producer::ProducerComponent{};
    fresh(producer.item_count);
    fresh(producer.item_count_max);
    fresh(producer.item_type);
  }
  static void read(modules::producer::ProducerComponent& producer, const BuildContext& context) {
    modules::producer::read_producer_config(producer, context.prefix, context.config);
  }
};

// Set off by anything not related to the mine until ".mine.ignore_tags"
// names tags to spare (a name that is no tag refuses the build).
template <>
struct Step<modules::deathoncollision::MineDeathOnCollisionComponent> {
  static void preset(modules::deathoncollision::MineDeathOnCollisionComponent& mine, const BuildContext&) {
    mine.ignore_tags.clear();
  }
  static void read(modules::deathoncollision::MineDeathOnCollisionComponent& mine, const BuildContext& context) {
    modules::deathoncollision::read_mine_ignore_tags(mine, context.config, context.prefix);
  }
};

}  // namespace velmoran::entities::prefab
