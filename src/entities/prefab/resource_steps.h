#pragma once
// The steps of the components only the resources and landmarks carry: build
// zones, rewards, score generators, the monument link, farms, the training
// mannequins' extra experience and the lamps' light. Each sets the builder's
// default, then runs the component's reader with the kind's prefix.
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"
#include "modules/building/components.h"
#include "modules/building/settings.h"
#include "modules/environment/components.h"
#include "modules/experience/components.h"
#include "modules/experience/settings.h"
#include "modules/farm/components.h"
#include "modules/farm/settings.h"
#include "modules/night/components.h"
#include "modules/night/settings.h"
#include "modules/score/components.h"
#include "modules/score/settings.h"

namespace velmoran::entities::prefab {

// Radius 0 and the tag "none"; ".buildzone.radius", ".buildzone.tag" (a name
// that is no tag refuses the build).
template <>
struct Step<modules::building::BuildZoneComponent> {
  static void preset(modules::building::BuildZoneComponent& zone, const BuildContext&) {
    zone = modules::building::BuildZoneComponent{.radius = 0.0f, .tag = modules::tags::Tag::None};
  }
  static void read(modules::building::BuildZoneComponent& zone, const BuildContext& context) {
    modules::building::read_build_zone_settings(zone, context.prefix, context.config);
  }
};

// No experience for the kill unless ".reward.exp" gives a signed 32-bit number.
template <>
struct Step<modules::experience::ExpirienceReward> {
  static void preset(modules::experience::ExpirienceReward& reward, const BuildContext&) { reward.exp = 0; }
  static void read(modules::experience::ExpirienceReward& reward, const BuildContext& context) {
    modules::experience::read_experience_reward_component(reward, context.prefix, context.config);
  }
};

// No score for the kill unless ".reward.score" gives a signed 32-bit number.
template <>
struct Step<modules::score::ScoreReward> {
  static void preset(modules::score::ScoreReward& reward, const BuildContext&) { reward.score = 0; }
  static void read(modules::score::ScoreReward& reward, const BuildContext& context) {
    modules::score::read_reward_component(reward, context.prefix, context.config);
  }
};

// Score 0 and modifier 0 unless ".score_generator" gives them.
template <>
struct Step<modules::score::ScoreGeneratorComponent> {
  static void preset(modules::score::ScoreGeneratorComponent& generator, const BuildContext&) {
    generator = modules::score::ScoreGeneratorComponent{};
  }
  static void read(modules::score::ScoreGeneratorComponent& generator, const BuildContext& context) {
    modules::score::read_score_generator_config(generator, context.prefix, context.config);
  }
};

// No monument yet; no reader. The empty link goes out with the first
// replication.
template <>
struct Step<modules::environment::MonumentPoweredComponent> {
  static void preset(modules::environment::MonumentPoweredComponent& powered, const BuildContext&) {
    powered.monument.value.reset();
    fresh(powered.monument);
  }
  static void read(modules::environment::MonumentPoweredComponent&, const BuildContext&) {}
};

// Breeds nothing until ".spawner" names its kinds; no animals, no dead ones,
// every countdown at 0, so the first breeding is due at once. The reader
// writes the capacity and the cooldown into both of their fields (a kind
// name that names no kind refuses the build).
template <>
struct Step<modules::farm::FarmSpawnerComponent> {
  static void preset(modules::farm::FarmSpawnerComponent& farm, const BuildContext&) {
    farm = modules::farm::FarmSpawnerComponent{};
  }
  static void read(modules::farm::FarmSpawnerComponent& farm, const BuildContext& context) {
    modules::farm::read_spawner_settings(farm, context.prefix, context.config);
  }
};

// No extra experience, for hits by "units"; ".additional_expirience",
// ".additional_expirience_tag" (a name that is no tag refuses the build).
template <>
struct Step<modules::experience::AdditionalExpirienceComponent> {
  static void preset(modules::experience::AdditionalExpirienceComponent& extra, const BuildContext&) {
    extra.additional_expirience = 0;
    extra.additional_expirience_tag = modules::tags::Tag::Units;
  }
  static void read(modules::experience::AdditionalExpirienceComponent& extra, const BuildContext& context) {
    modules::experience::read_additional_experience_component(extra, context.prefix, context.config);
  }
};

// No light unless ".light.radius" gives a finite number.
template <>
struct Step<modules::night::LightComponent> {
  static void preset(modules::night::LightComponent& light, const BuildContext&) { light.radius = 0.0f; }
  static void read(modules::night::LightComponent& light, const BuildContext& context) {
    modules::night::read_light_config(light, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab
