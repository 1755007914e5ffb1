#include "modules/accounts/module.h"

#include "core/ecs/event_channel.h"
#include "modules/accounts/components.h"
#include "modules/accounts/storage_bags.h"
#include "utils/log.h"

namespace velmoran::modules::accounts {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"AutoSaveComponent", &core::gameworld::register_kind<AutoSaveComponent>},
    {"AppearanceComponent", &core::gameworld::register_kind<AppearanceComponent>},
    {"AmplitudeComponent", &core::gameworld::register_kind<AmplitudeComponent>},
    {"StorageChestComponent", &core::gameworld::register_kind<StorageChestComponent>},
};

// The publish/subscribe link's channels and state exist for the systems that
// read and write them; the link that would fill and drain them is not built.
Expected<bool> set_up_accounts(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(ecs::EventChannel<PubSubIncomingEvent>{});
  world.insert_resource(ecs::EventChannel<PubSubOutcomingEvent>{});
  world.insert_resource(PubSubState{});
  VLOG_INFO("velmoran::modules::accounts",
            "[STARTUP] The publish/subscribe link is not built yet: no message arrives on it and nothing is "
            "published");
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "accounts", .component_kinds = kKinds, .set_up_world = set_up_accounts};
}

}  // namespace velmoran::modules::accounts
