#pragma once
// Counts every scaffold down by the tick's seconds times its builder's
// fast-build multiplier (`skills.fastbuild.speed_multiplier` for a builder
// with the "fastbuild" skill, else 1) and writes the countdown every tick.
// Once it is below zero and the site is clear of everything but the scaffold
// itself, the scaffold goes and the building of its kind is made in its place
// and rotation for the same owner, at the next maintenance. A scaffold whose
// site is blocked waits. A scaffold that finishes without a building kind
// (the placeholder code 2 it is made with, or no kind) is removed without a
// building, logged once. The building counts as a build in its owner's
// statistics and earns the owner build experience (an ExperienceEvent of
// kind Build) when the scaffold becomes it.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/building/components.h"
#include "modules/experience/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/stats/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::building {

class ScaffoldSystem {
 public:
  static constexpr std::string_view name = "scaffold_system";
  static constexpr std::string_view timer_name = "ScaffoldSystem";
  static constexpr progression::Skill kFastBuildSkill = 14;
  using Reads = ecs::Types<core::gameworld::Time, BuildingsConfiguration, TransformComponent,
                           hierarchy::ChildComponent, progression::SkillTreeComponent, physics::PhysicsWorld,
                           physics::BodyOwnerMap, id::IdComponent>;
  using Writes = ecs::Types<ScaffoldComponent, BuilderComponent, stats::StatisticsData,
                            ecs::EventChannel<experience::ExperienceEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ScaffoldComponent>;

  explicit ScaffoldSystem(const Config& config);
  explicit ScaffoldSystem(float fast_build_multiplier) : fast_build_multiplier_(fast_build_multiplier) {}

  void run(ecs::World& world);

  float fast_build_multiplier() const { return fast_build_multiplier_; }

 private:
  float fast_build_multiplier_ = 1.0f;
  bool reported_placeholder_ = false;
};

}  // namespace velmoran::modules::building
