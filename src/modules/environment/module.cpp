#include "modules/environment/module.h"

#include "modules/environment/anchor.h"
#include "modules/environment/components.h"

namespace velmoran::modules::environment {
namespace {

using core::gameworld::register_kind;

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"LifetimeComponent", &register_kind<LifetimeComponent>},
    {"GatheringComponent", &register_kind<GatheringComponent>},
    {"BorderControllerComponent", &register_kind<BorderControllerComponent>},
    {"BoostPadComponent", &register_kind<BoostPadComponent>},
    {"PlatformInstigatorComponent", &register_kind<PlatformInstigatorComponent>},
    {"FireTowerComponent", &register_kind<FireTowerComponent>},
    {"DayDamageComponent", &register_kind<DayDamageComponent>},
    {"LightDamageComponent", &register_kind<LightDamageComponent>},
    {"TemperatureComponent", &register_kind<TemperatureComponent>},
    {"HeatComponent", &register_kind<HeatComponent>},
    {"ColdComponent", &register_kind<ColdComponent>},
    {"PlateComponent", &register_kind<PlateComponent>},
    {"RadiationComponent", &register_kind<RadiationComponent>},
    {"MonumentComponent", &register_kind<MonumentComponent>},
    {"IceObjectComponent", &register_kind<IceObjectComponent>},
    {"MonumentPoweredComponent", &register_kind<MonumentPoweredComponent>},
    {"VacuumComponent", &register_kind<VacuumComponent>},
    {"RecoverComponent", &register_kind<RecoverComponent>},
    {"Anchor", &register_kind<Anchor>},
    {"AliveAnchor", &register_kind<AliveAnchor>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "environment", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::environment
