/*
 * Defines the prefab rows of the circuit parts and the travolators and exposes them as one table.
 * Most rows need only a code, since their set says what they are made of; the hand-operated parts
 * add an interaction, and the travolators add a function that sets their push direction.
 */
#include "entities/electric.h"

namespace velmoran::entities {
namespace {

// Every part that shows on the minimap does so as the structures' kind 16,
// with no flag (the rows' default entry).
constexpr prefab::Kind<SwitchPartSet> kBattery{.code = EntityType::Battery, .interact = kSwitchInteract};
constexpr prefab::Kind<SwitchPartSet> kElectricSwitch{.code = EntityType::ElectricSwitch, .interact = kSwitchInteract};
// The set has no interact component, so the row gives no interaction; the same holds for the other
// parts that are not worked by hand.
constexpr prefab::Kind<ConductiveFloorSet> kConductiveFloor{.code = EntityType::ConductiveFloor};
constexpr prefab::Kind<WarmFloorSet> kWarmFloor{.code = EntityType::WarmFloor};
// Starts closed; the electric-door step opens it while it is unpowered.
constexpr prefab::Kind<ElectricDoorSet> kElectricDoor{.code = EntityType::ElectricDoor};
constexpr prefab::Kind<ElectricWallSet> kElectricWall{.code = EntityType::ElectricWall};
constexpr prefab::Kind<ElectricSpikesSet> kElectricSpikes{.code = EntityType::ElectricSpikes};

// The angle is a template argument because `fix` is a plain function pointer that receives only
// the bundle; each direction thus becomes a function of its own.
template <float kAngle>
void travolator_direction(TravolatorBundle& bundle) {
  // The angle is relative to the entity's rotation: an up travolator (pi/2) placed at rotation
  // pi/2 pushes along pi, towards -x.
  std::get<modules::environment::BoostPadComponent>(bundle).angle = kAngle;
}

constexpr prefab::Kind<TravolatorSet> kTravolatorUp{.code = EntityType::TravolatorUp,
                                                    .fix = &travolator_direction<kTravolatorUpAngle>};
constexpr prefab::Kind<TravolatorSet> kTravolatorDown{.code = EntityType::TravolatorDown,
                                                      .fix = &travolator_direction<kTravolatorDownAngle>};
constexpr prefab::Kind<TravolatorSet> kTravolatorLeft{.code = EntityType::TravolatorLeft,
                                                      .fix = &travolator_direction<kTravolatorLeftAngle>};
// Its angle is 0, so it pushes straight along its own rotation.
constexpr prefab::Kind<TravolatorSet> kTravolatorRight{.code = EntityType::TravolatorRight,
                                                       .fix = &travolator_direction<kTravolatorRightAngle>};

// A new part needs its row here and its kind at the same position in families::kElectric.
constexpr prefab::PrefabEntry kElectricEntries[] = {
    prefab::entry<kBattery>(),         prefab::entry<kElectricSwitch>(),  prefab::entry<kConductiveFloor>(),
    prefab::entry<kWarmFloor>(),       prefab::entry<kElectricDoor>(),    prefab::entry<kElectricWall>(),
    prefab::entry<kElectricSpikes>(),  prefab::entry<kTravolatorUp>(),    prefab::entry<kTravolatorDown>(),
    prefab::entry<kTravolatorLeft>(),  prefab::entry<kTravolatorRight>(),
};
static_assert(prefab::rows_make(kElectricEntries, families::kElectric),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> electric_prefabs() { return kElectricEntries; }

}  // namespace velmoran::entities
