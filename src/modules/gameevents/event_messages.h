#pragma once
// The client messages made from an event record: EventStarted (134) and
// EventFinished (135).
#include "modules/gameevents/components.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::gameevents {

// Times as whole Unix seconds (the fraction dropped), `kind` the display
// name, `coef` the factor of the four kinds that carry one and 0 otherwise.
protos::EventStarted event_started_message(const GameEvent& event);
protos::EventFinished event_finished_message(const GameEvent& event);

}  // namespace velmoran::modules::gameevents
