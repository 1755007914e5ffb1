#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::environment {
// BorderControllerComponent, TemperatureComponent, RadiationComponent,
// PlatformInstigatorComponent, RecoverComponent, HeatComponent,
// DayDamageComponent, LightDamageComponent, VacuumComponent,
// BoostPadComponent, GatheringComponent, LifetimeComponent,
// FireTowerComponent, MonumentComponent, IceObjectComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::environment
