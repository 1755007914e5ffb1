// Scripts talking: a call of a named function in another entity's script,
// queued for the next queued-call pass, and a line of chat said by an entity
// to every player who sees it, as a player's chat line goes out.
#include <cstddef>
#include <string>
#include <utility>

#include "core/gameworld/resources.h"
#include "core/scripts/messages.h"
#include "modules/guid/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"
#include "modules/script/api/common.h"
#include "modules/script/components.h"

namespace velmoran::modules::script::api {
namespace message_functions {

using rhai::Value;

// Queues NAME(VALUE) for the script of ENTITY; nothing when the entity is not
// alive, has no script or its script has no id. A full queue fails the script.
void queue_message(rhai::NativeCall& call, ecs::World& world, ecs::Entity entity, const std::string& name,
                   const Value& value) {
  if (!world.has_storage<ScriptComponent>()) return;
  const ScriptComponent* script = world.get<ScriptComponent>(entity);
  if (script == nullptr || !script->script_id) return;
  auto* immediate = world.try_fetch_mut<core::scripts::ImmediateScriptCalls>();
  if (immediate == nullptr) return;
  if (!immediate->has_room()) {
    call.fail("Too many script messages are waiting: at most " +
              std::to_string(core::scripts::ImmediateScriptCalls::kMaxScriptEntries));
  }
  immediate->messages.push_back({core::scripts::script_function_name(name), {value}, *script->script_id});
}

// What the scripts may say together in one tick, in bytes of text: a loop of
// long lines would else queue frames without end until the next send.
constexpr std::size_t kChatBytesPerTick = std::size_t{1} << 20;

// World resource: the text said in the tick whose Time total is `tick`.
struct ChatBudget {
  double tick = -1.0;
  std::size_t bytes = 0;
};

// Counts TEXT against the tick's budget; false, counting nothing, when it
// does not fit.
bool take_chat_budget(ecs::World& world, std::size_t text) {
  const auto* time = world.try_fetch<core::gameworld::Time>();
  const double tick = time != nullptr ? time->total : 0.0;
  ChatBudget* budget = world.try_fetch_mut<ChatBudget>();
  if (budget == nullptr) budget = &world.insert_resource(ChatBudget{});
  if (budget->tick != tick) *budget = ChatBudget{tick, 0};
  if (text > kChatBytesPerTick - budget->bytes) return false;
  budget->bytes += text;
  return true;
}

}  // namespace message_functions

void add_message_functions(FunctionList& list, const ScriptTypes& types) {
  using rhai::Kind;
  using rhai::NativeCall;
  using rhai::Value;

  list.push_back({"broadcast_chat_message", {entity_param(types), kind_param(Kind::String)},
                  [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    const ecs::Entity speaker = entity_arg(call, types, 1);
                    // A speaker that is gone, or has no id to name it by, says nothing.
                    if (!world->has_storage<id::IdComponent>()) return Value();
                    const id::IdComponent* id = world->get<id::IdComponent>(speaker);
                    auto* broadcasts = world->try_fetch_mut<network::NetworkBroadcastQueue>();
                    if (id == nullptr || broadcasts == nullptr) return Value();
                    const std::string& text = call.arg(2).as_string();
                    if (!message_functions::take_chat_budget(*world, text.size())) {
                      call.fail("Too much chat in one tick: scripts say at most " +
                                std::to_string(message_functions::kChatBytesPerTick) + " bytes a tick");
                    }
                    protos::ChatMessage chat;
                    chat.id = id->id;
                    chat.message = text;
                    broadcasts->push(network::BroadcastToViewers{speaker}, protos::make_message(std::move(chat)));
                    return Value();
                  }});

  list.push_back({"send_message", {entity_param(types), kind_param(Kind::String), rhai::Param::any()},
                  [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    message_functions::queue_message(call, *world, entity_arg(call, types, 1), call.arg(2).as_string(),
                                                     call.arg(3));
                    return Value();
                  }});

  list.push_back({"send_message_by_guid", {kind_param(Kind::String), kind_param(Kind::String), rhai::Param::any()},
                  [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    const auto* table = world->try_fetch<guid::GUIDTable>();
                    if (table == nullptr) return Value();
                    const auto it = table->entities.find(call.arg(1).as_string());
                    if (it == table->entities.end()) return Value();
                    message_functions::queue_message(call, *world, it->second, call.arg(2).as_string(), call.arg(3));
                    return Value();
                  }});
}

}  // namespace velmoran::modules::script::api
