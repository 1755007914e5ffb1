/*
 * Builds the start and finish messages for clients from one event record. Both carry the record's
 * own id, which lets a finish be matched to its start; neither function changes the record.
 */
#include "modules/gameevents/event_messages.h"

#include <string>

namespace velmoran::modules::gameevents {

protos::EventStarted event_started_message(const GameEvent& event) {
  protos::EventStarted message;
  message.id = event.id;
  message.header = event.header;
  message.description = event.description;
  message.start_time = backend::event_unix_seconds(event.start_time);
  message.finish_time = backend::event_unix_seconds(event.finish_time);
  message.kind = std::string(game_event_kind_name(event.kind.type));
  // Keeps a leftover factor in a kind without one from reaching clients.
  message.coef = GameEventKind::has_coef(event.kind.type) ? event.kind.coef : 0.0f;
  return message;
}

protos::EventFinished event_finished_message(const GameEvent& event) {
  protos::EventFinished message;
  message.id = event.id;
  return message;
}

}  // namespace velmoran::modules::gameevents
