#include "modules/authentication/module.h"

#include <fmt/format.h>

#include <chrono>
#include <utility>

#include "core/argconfig/server_settings.h"
#include "core/ecs/event_channel.h"
#include "modules/accounts/components.h"
#include "modules/admin/components.h"
#include "modules/authentication/components.h"
#include "modules/authentication/systems/auth.h"
#include "modules/authentication/systems/auth_kicksame.h"
#include "modules/authentication/systems/rewards.h"
#include "modules/authentication/systems/storage_chest.h"
#include "modules/authentication/systems/prestige.h"
#include "modules/authentication/systems/rank.h"
#include "modules/authentication/systems/unlocked.h"
#include "modules/authentication/systems/unlocked_handler.h"
#include "modules/authentication/unlocked_config.h"
#include "modules/authentication/systems/global_statistics.h"
#include "modules/authentication/stored_bans.h"
#include "utils/log.h"

namespace velmoran::modules::authentication {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"AuthenticationComponent", &core::gameworld::register_kind<AuthenticationComponent>},
    {"BadgeComponent", &core::gameworld::register_kind<BadgeComponent>},
};

// A secret the local store can't do without: missing or empty stops the start-up.
Expected<std::string> required_secret(const Config& config, std::string_view key) {
  auto value = config.get_string(key);
  if (!value || value->empty()) {
    return fail(fmt::format("{} is missing or empty: the local store can't be opened without it", key));
  }
  return std::move(value).value();
}

Expected<bool> set_up_authentication(ecs::World& world, const core::gameworld::WorldSetupContext& context,
                                     const std::string& store_path, const RepositoryHandler& handler) {
  auto store_secret = required_secret(context.config, "server.store_secret");
  if (!store_secret) return fail(store_secret.error());
  auto private_data_secret = required_secret(context.config, "server.private_data_secret");
  if (!private_data_secret) return fail(private_data_secret.error());

  RepositoryWorkerOptions options;
  options.store.path = store_path;
  options.handler = handler;
  if (const auto* backend = world.try_fetch<BackendConnection>()) options.store.backend_address = backend->backend_url;
  options.store.store_secret = std::move(store_secret).value();
  options.store.private_data_secret = std::move(private_data_secret).value();
  world.insert_resource(RepositoryWorkerLaunch{std::move(options)});

  auto unlocked = load_unlocked_config(context.config);
  if (!unlocked) return fail(fmt::format("Can't read the unlocked settings: {}", unlocked.error()));
  world.insert_resource(std::move(*unlocked));
  world.insert_resource(ecs::EventChannel<UnlockedRecipesEvent>{});
  world.insert_resource(ecs::EventChannel<CheckUnlockedRecipesEvent>{});
  if (!world.has_resource<ecs::EventChannel<UnlockEvent>>()) world.insert_resource(ecs::EventChannel<UnlockEvent>{});

  world.insert_resource(AuthCache{});
  world.insert_resource(ResponseQueue{});
  world.insert_resource(ecs::EventChannel<AuthorizedEvent>{});
  if (!world.has_resource<ecs::EventChannel<accounts::AnalyticsEvent>>()) {
    world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{});
  }
  return true;
}

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<AuthSystem>(registry);
  core::gameworld::register_system<KickSameUserIdsSystem>(registry);
  core::gameworld::register_system<StorageChestSystem>(registry);
  core::gameworld::register_system<RewardSystem>(registry);
  core::gameworld::register_system<PrestigeSystem>(registry);
  core::gameworld::register_system<RankSystem>(registry);
  core::gameworld::register_system<RankUnlockedRecipesSystem>(registry);
  core::gameworld::register_system<RankUnlockedHandlerSystem>(registry);
  core::gameworld::register_system<GlobalStatisticsSystem>(registry);
}

core::gameworld::WorldModule world_module(std::string store_path, RepositoryHandler handler) {
  return {.name = "authentication",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = [store_path = std::move(store_path), handler = std::move(handler)](
                              ecs::World& world, const core::gameworld::WorldSetupContext& context) {
            return set_up_authentication(world, context, store_path, handler);
          }};
}

}  // namespace velmoran::modules::authentication
