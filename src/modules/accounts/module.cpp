#include "modules/accounts/module.h"

#include "modules/accounts/components.h"

namespace velmoran::modules::accounts {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"AutoSaveComponent", &core::gameworld::register_kind<AutoSaveComponent>},
    {"AppearanceComponent", &core::gameworld::register_kind<AppearanceComponent>},
    {"AmplitudeComponent", &core::gameworld::register_kind<AmplitudeComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "accounts", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::accounts
