#include "modules/chat/systems/chat.h"

#include <array>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "core/scripts/context.h"
#include "modules/network/protos/main.msg.h"
#include "utils/text.h"
#include "wordsieve/wordsieve.h"

namespace velmoran::modules::chat {
namespace {

// The text of the player's first received message of kind T. Only that
// message counts: a later one of the kind is never looked at, and a first one
// that does not hold a T counts as none.
template <class T>
const std::string* first_text(const network::NetworkComponent& network) {
  for (const network::AnyMessage& received : network.received) {
    if (received.type != T::kMessageType) continue;
    const T* message = received.as<T>();
    return message != nullptr ? &message->message : nullptr;
  }
  return nullptr;
}

}  // namespace

std::string clean_open_chat_text(std::string_view text) {
  std::string cleaned(text);
  remove_line_separators(cleaned);
  truncate_graphemes(cleaned, kOpenChatCharacters);
  return wordsieve::filter_profanity(cleaned);
}

std::string clean_team_chat_text(std::string_view text) {
  std::string cleaned(text);
  truncate_graphemes(cleaned, kTeamChatCharacters);
  return wordsieve::filter_profanity(cleaned);
}

bool holds_trade_mode_blocked_word(std::string_view text) {
  // The words in the word filter's lookup form, made once.
  static const std::array<std::string, kTradeModeBlockedWords.size()> forms = [] {
    std::array<std::string, kTradeModeBlockedWords.size()> made;
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = wordsieve::lookup_form(kTradeModeBlockedWords[i]);
    return made;
  }();
  const std::string form = wordsieve::lookup_form(text);
  for (const std::string& word : forms) {
    if (form.find(word) != std::string::npos) return true;
  }
  return false;
}

void ChatSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    replies_.clear();
    ecs::join(world.entities(), world.read<network::NetworkComponent>(), world.read<id::IdComponent>(),
              world.read<entities::EntityTypeComponent>())
        .each([&](ecs::Entity player, const network::NetworkComponent& network, const id::IdComponent& id,
                  const entities::EntityTypeComponent& type) {
          if (type.kind != entities::EntityType::Player) return;
          handle_chat_message(world, network, player, id.id);
          handle_team_chat_message(world, network, player, id.id);
        });
    auto& networks = world.write<network::NetworkComponent>();
    for (Reply& reply : replies_) {
      network::NetworkComponent* network =
          world.is_alive(reply.recipient) ? networks.get_mut(reply.recipient) : nullptr;
      if (network == nullptr) continue;
      protos::ChatMessage message;
      message.id = reply.speaker_id;
      message.message = std::move(reply.text);
      network::queue_message(*network, std::move(message));
    }
    replies_.clear();
  });
}

void ChatSystem::handle_chat_message(ecs::World& world, const network::NetworkComponent& network,
                                     ecs::Entity speaker, std::uint64_t speaker_id) {
  const std::string* input = first_text<protos::ChatMessageInput>(network);
  if (input == nullptr || input->size() > kMaxChatInputBytes) return;
  std::string text = clean_open_chat_text(*input);
  if (text.empty()) return;
  world.fetch_mut<ChatLog>().add_line(speaker, text, false);

  // Nearby scripts hear the line; a world that runs no scripts has nobody to tell.
  const auto* context = world.try_fetch<core::scripts::ScriptContextRef>();
  auto* hooks = world.try_fetch_mut<script::ScriptBroadcasts>();
  const TransformComponent* at = world.get<TransformComponent>(speaker);
  if (at != nullptr && hooks != nullptr && context != nullptr && context->cell != nullptr) {
    core::scripts::ScriptArgs args;
    args.push_back(core::scripts::entity_value(context->cell->context.types, speaker));
    args.push_back(rhai::Value(text));
    hooks->requests.push_back(script::ScriptBroadcastInRadius{at->position.value, kChatHookRadius,
                                                              std::string(kChatHookFunction), std::move(args)});
  }

  const auto* mode = world.try_fetch<gamemode::GameModeResource>();
  if (mode != nullptr && mode->mode == gamemode::GameMode::Trade && holds_trade_mode_blocked_word(text)) {
    replies_.push_back({speaker, std::move(text), speaker_id});
    return;
  }
  protos::ChatMessage message;
  message.id = speaker_id;
  message.message = std::move(text);
  world.fetch_mut<network::NetworkBroadcastQueue>().push(network::BroadcastToViewers{speaker},
                                                         protos::make_message(std::move(message)));
}

void ChatSystem::handle_team_chat_message(ecs::World& world, const network::NetworkComponent& network,
                                          ecs::Entity speaker, std::uint64_t speaker_id) {
  const std::string* input = first_text<protos::TeamChatMessageInput>(network);
  if (input == nullptr || input->size() > kMaxChatInputBytes) return;
  std::string text = clean_team_chat_text(*input);
  if (text.empty()) return;
  const auto* name = world.get<teams::NameComponent>(speaker);
  const auto* appearance = world.get<accounts::AppearanceComponent>(speaker);
  if (name == nullptr || appearance == nullptr) return;
  world.fetch_mut<ChatLog>().add_line(speaker, text, true);

  // The team's admin is its first member.
  bool is_admin = false;
  if (const auto* manager = world.try_fetch<teams::TeamManager>()) {
    if (const auto team = manager->member_to_team.find(speaker_id); team != manager->member_to_team.end()) {
      const auto members = manager->members.find(team->second);
      is_admin = members != manager->members.end() && !members->second.empty() && members->second.front() == speaker_id;
    }
  }
  protos::TeamChatMessage message;
  message.id = speaker_id;
  message.nickname = name->name.value;
  message.is_admin = is_admin;
  message.primary_color_idx = appearance->primary_color_idx.value;
  message.message = std::move(text);
  world.fetch_mut<network::NetworkBroadcastQueue>().push(network::BroadcastToTeam{speaker},
                                                         protos::make_message(std::move(message)));
}

}  // namespace velmoran::modules::chat
