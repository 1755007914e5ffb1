/*
 * Carries out the build requests that are left after the checks: it takes the price, queues the
 * building or its scaffold, reports the build and answers the client. It must run after the check
 * rows, since it looks again only at the record and the price. The building is made later, by a
 * queued closure. The kinds queued in a run stay in placed_last_tick, where the limit check of the
 * next tick reads them.
 */
#include "modules/building/systems/build_system.h"

#include <string>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/building/placement.h"
#include "modules/building/systems/build_checks.h"
#include "modules/crafting/inventory_items.h"
#include "modules/crafting/rule_helpers.h"
#include "modules/stats/recording.h"
#include "utils/log.h"

namespace velmoran::modules::building {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::building";

// Made at the next maintenance: the building, or its scaffold.
void queue_building(ecs::World& world, ecs::Entity owner, entities::EntityType kind, const BuildRequest& request,
                    double build_time) {
  // Values are captured by copy, because the request list is cleared before the closure runs and a
  // reference into it would dangle.
  world.lazy().exec([owner, kind, at = Vec2{request.x, request.y}, angle = request.angle, build_time](ecs::World& w) {
    const bool scaffold = build_time > 0.0;
    const auto made = place_building(w, owner, scaffold ? entities::EntityType::Scaffold : kind, at, angle);
    // Either nothing was placed or the finished building stands already, so there is no site to
    // fill in.
    if (!made || !scaffold) return;
    // The scaffold's prefab holds a placeholder site; the building's kind and
    // time go into it.
    auto& sites = w.register_component<ScaffoldComponent>();
    // Makes sure that the get_mut on the next line finds a component, even if the placed entity
    // came without one.
    if (!sites.contains(*made)) (void)sites.insert(*made, ScaffoldComponent{});
    ScaffoldComponent& site = *sites.get_mut(*made);
    site.ty.set(entities::entity_type_code(kind));
    site.timeout.set(static_cast<float>(build_time));
    site.max_timeout.set(static_cast<float>(build_time));
  });
}

}  // namespace

BuildSystem::BuildSystem(const Config& config)
    : every_n_send_(crafting::read_every_n_send(config, "analytics.every_n_build_send")) {}

void BuildSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* buildings = world.try_fetch<BuildingsConfiguration>();
    const auto* fast = ecs::try_read<FastBuildMarkerComponent>(world);
    auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
    auto* experience_events = world.try_fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>();
    auto& inventories = world.write<inventory::InventoryComponent>();
    auto& networks = world.write<network::NetworkComponent>();
    ecs::join(world.entities(), world.write<BuilderComponent>(), ecs::maybe(networks))
        .each([&](ecs::Entity player, BuilderComponent& builder, network::NetworkComponent* network) {
          // Cleared for players without requests too, so the list holds the kinds of one run only.
          builder.placed_last_tick.clear();
          for (const BuildRequest& request : builder.requests) {
            const auto kind = static_cast<entities::EntityType>(static_cast<std::uint16_t>(request.build_type));
            const BuildingRecord* record = buildings == nullptr ? nullptr : buildings->find(kind);
            if (record == nullptr) continue;  // the type check refuses these; nothing to answer truthfully
            if (!request.test_pass) {
              auto* inventory = inventories.get_mut(player);
              // can_pay only set the items aside in its view; here they leave the inventory. They
              // may have gone in between, and the request is then dropped without an answer. An
              // empty price skips the inventory, which may be null.
              const bool paid = record->price.empty() ||
                                (inventory != nullptr && crafting::take_all_items(inventory->grid, record->price, 1));
              if (!paid) {
                VLOG_WARN(kLogTarget, "build of {} for {} dropped: the price is no longer there", kind, player);
                continue;
              }
              const bool at_once = fast != nullptr && fast->contains(player);
              // The marker component sets the time to 0, so the building goes up without a
              // scaffold whatever its record says.
              const double build_time = at_once ? 0.0 : record->build_time;
              queue_building(world, player, kind, request, build_time);
              // The statistic is recorded here only for a building that needs no scaffold.
              if (build_time <= 0.0) {
                stats::record_statistic_for(
                    world, player,
                    stats::statistic_event(stats::StatisticKind::Build, entities::entity_type_code(kind)));
              }
              // A scaffold pays its experience when it becomes the building.
              if (experience_events != nullptr && !(build_time > 0.0)) {
                experience_events->write(experience::ExperienceEvent{.kind = experience::ExperienceKind::Build, .entity = player});
              }
              // A scaffold is listed under the kind it will become, so it counts towards that
              // kind's limit.
              builder.placed_last_tick.push_back(entities::entity_type_code(kind));
              if (analytics != nullptr && crafting::sample_one_in(every_n_send_)) {
                analytics->write(accounts::AnalyticsEvent{
                    player, std::string("player_build"), {{"entity_type", std::string(entities::entity_type_name(kind))}}});
              }
            }
            // Paid builds and tests both get here; a test is answered with flag true although
            // nothing was spent or queued. A player without a network component builds with no
            // answer.
            if (network != nullptr) {
              network::queue_message(*network, BuildPipeline::answer(request, true, BuildPipeline::kBuilt));
            }
          }
          // Without this the same requests would be paid for and built again on the next run.
          builder.requests.clear();
        });
  });
}

}  // namespace velmoran::modules::building
