#include "bot_session.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <system_error>

#include "client_codes.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/build.msg.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/message_type.h"
#include "modules/network/protos/repair.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/network/protos/shop.msg.h"

namespace velmoran::bot {

using protos::AnyMessage;
using protos::MessageType;

namespace {

// The account's quick key in the JSON text of an Authorized message; empty
// when the text has none.
std::string access_token_of(const std::string& data) {
  const auto json = nlohmann::json::parse(data, nullptr, false);
  if (!json.is_object()) return {};
  const auto it = json.find("access_token");
  if (it == json.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// The slots of a ReplicateInventory into the grid; entries beyond the
// shortest of the four lists, or with a negative index, are left out.
std::size_t apply_grid(const protos::ReplicateInventory& message, std::vector<SlotView>& grid) {
  const std::size_t n = std::min({message.index.size(), message.count.size(), message.type.size(),
                                  message.durability.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (message.index[i] < 0) continue;
    const auto at = static_cast<std::size_t>(message.index[i]);
    if (at >= grid.size()) grid.resize(at + 1);
    grid[at] = SlotView{message.count[i], message.type[i], message.durability[i]};
  }
  return n;
}

template <class Answer>
RequestAnswer answer_of(const Answer& answer) {
  return RequestAnswer{answer.id, answer.flag, answer.reason, false};
}

}  // namespace

void send_input_every_tick(BotSettings& settings, int fps) {
  settings.input_interval = std::chrono::microseconds((1'000'000 + fps / 2) / fps);
  settings.vary_every_input = true;
}

BotSession::BotSession(const BotSettings& settings, BotIdentity identity, std::uint64_t seed)
    : settings_(settings), identity_(std::move(identity)), codec_(settings.frame_mask), random_(seed) {
  load_quick_key();
}

void BotSession::load_quick_key() {
  if (identity_.key_file.empty()) return;
  std::ifstream in(identity_.key_file);
  std::string key;
  if (in && std::getline(in, key)) quick_key_ = key;
}

void BotSession::keep_quick_key(const std::string& key) {
  quick_key_ = key;
  if (identity_.key_file.empty()) return;
  // Written aside and renamed, so a bot stopped half-way keeps the old key.
  namespace fs = std::filesystem;
  const fs::path path(identity_.key_file);
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << key << '\n';
    if (!out) return;
  }
  fs::rename(temporary, path, ec);
}

BotSession::Frames BotSession::start(Clock::time_point now) {
  Frames out;
  protos::SetViewportSize viewport;
  viewport.width = settings_.viewport_width;
  viewport.height = settings_.viewport_height;
  out.push_back(codec_.encode_frame(viewport));
  protos::Ping ping;
  out.push_back(codec_.encode_frame(ping));
  next_ping_ = now + settings_.ping_interval;
  next_input_ = now;
  next_turn_ = now;
  sign_in_deadline_ = now + settings_.sign_in_limit;
  sign_in(out, now);
  return out;
}

void BotSession::sign_in(Frames& out, Clock::time_point now) {
  quick_key_sent_at_.reset();
  if (!quick_key_.empty() && !quick_key_tried_) {
    quick_key_tried_ = true;
    quick_key_sent_at_ = now;
    protos::RequestKeyAuthentication quick;
    quick.qkey = quick_key_;
    out.push_back(codec_.encode_frame(quick));
    return;
  }
  protos::VKIFrameAuthentication vk;
  vk.viewer_id = identity_.viewer_id;
  vk.auth_key = vk_auth_key(settings_.vk_api_id, identity_.viewer_id, settings_.vk_api_secret);
  vk.display_name = identity_.nickname;
  out.push_back(codec_.encode_frame(vk));
}

void BotSession::send_spawn(Frames& out) {
  if (spawn_sent_ || challenge_.empty() || !user_id_) return;
  protos::Spawn spawn;
  spawn.nickname = identity_.nickname;
  spawn.spawn_code = spawn_code(settings_.shared_secret, challenge_);
  if (resume_session_) spawn.session = *resume_session_;
  out.push_back(codec_.encode_frame(spawn));
  spawn_sent_ = true;
  phase_ = BotPhase::Spawning;
}

BotSession::Frames BotSession::receive(std::span<const std::uint8_t> frame, Clock::time_point now) {
  Frames out;
  ++counters_.frames;
  counters_.bytes += frame.size();
  AnyMessage message = codec_.decode_message(frame);
  if (message.empty()) {
    ++undecodable_frames_;
    return out;
  }
  if (const auto* packed = message.as<protos::PackedMessage>()) {
    std::size_t at = 0;
    for (const std::uint32_t size : packed->sizes) {
      if (size > packed->message.size() - at) {
        ++undecodable_frames_;
        break;
      }
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed->message.data());
      AnyMessage part = codec_.decode_message(std::span<const std::uint8_t>(bytes + at, size));
      at += size;
      if (part.empty()) {
        ++undecodable_frames_;
        continue;
      }
      handle(part, now, out);
    }
    return out;
  }
  handle(message, now, out);
  return out;
}

void BotSession::handle(const AnyMessage& message, Clock::time_point now, Frames& out) {
  ++counters_.message_types[std::string(protos::message_type_name(message.type))];
  if (on_message) on_message(message);
  switch (message.type) {
    case MessageType::IntegrityCheckRequest:
      challenge_ = message.as<protos::IntegrityCheckRequest>()->request;
      send_spawn(out);
      break;
    case MessageType::Authorized: {
      const auto* authorized = message.as<protos::Authorized>();
      user_id_ = authorized->uid;
      quick_key_sent_at_.reset();
      const std::string key = access_token_of(authorized->data);
      if (!key.empty() && key != quick_key_) keep_quick_key(key);
      send_spawn(out);
      break;
    }
    case MessageType::ResponseAuthenticationData:
      // The server no longer knows the quick key: sign in afresh.
      if (message.as<protos::ResponseAuthenticationData>()->mode == "quick" && !user_id_ && quick_key_sent_at_) {
        sign_in(out, now);
      }
      break;
    case MessageType::PlayerSpawn:
      session_ = message.as<protos::PlayerSpawn>()->session;
      resume_session_ = session_;
      phase_ = BotPhase::Playing;
      break;
    case MessageType::PlayerDespawn:
      // Dead: a player spawns again.
      spawn_sent_ = false;
      resume_session_.reset();
      send_spawn(out);
      break;
    case MessageType::AssignId:
      own_id_ = message.as<protos::AssignId>()->id;
      break;
    case MessageType::ReplicateAdd:
      if (!first_add_at_) first_add_at_ = now;
      break;
    case MessageType::ReplicateInventory:
      inventory_.grid_messages.push_back(apply_grid(*message.as<protos::ReplicateInventory>(), inventory_.grid));
      break;
    case MessageType::ReplicateInventoryActiveSlot:
      inventory_.active_index = message.as<protos::ReplicateInventoryActiveSlot>()->index;
      break;
    case MessageType::ReplicateInventoryHatSlot:
      inventory_.hat = message.as<protos::ReplicateInventoryHatSlot>()->type;
      break;
    case MessageType::ReplicateInventoryShieldSlot: {
      const auto* shield = message.as<protos::ReplicateInventoryShieldSlot>();
      inventory_.shield = shield->type;
      inventory_.shield_durability = shield->durability;
      break;
    }
    case MessageType::ReplicateInventoryCursor: {
      const auto* cursor = message.as<protos::ReplicateInventoryCursor>();
      inventory_.cursor = SlotView{cursor->count, cursor->type, cursor->durability};
      ++inventory_.cursor_messages;
      break;
    }
    case MessageType::BuildResponse: {
      const auto* build = message.as<protos::BuildResponse>();
      RequestAnswer answer = answer_of(*build);
      answer.test_pass = build->test_pass;
      answers_.builds.push_back(answer);
      break;
    }
    case MessageType::CraftResponse:
      answers_.crafts.push_back(answer_of(*message.as<protos::CraftResponse>()));
      break;
    case MessageType::ShopResponse:
      answers_.shops.push_back(answer_of(*message.as<protos::ShopResponse>()));
      break;
    case MessageType::RepairResponse:
      answers_.repairs.push_back(answer_of(*message.as<protos::RepairResponse>()));
      break;
    case MessageType::DayTimeMessage:
      notices_.hours.push_back(message.as<protos::DayTimeMessage>()->hour);
      break;
    case MessageType::LeaderboardRewarded: {
      const auto* reward = message.as<protos::LeaderboardRewarded>();
      notices_.rewards.push_back(RewardSeen{reward->id, reward->item_types, reward->item_counts});
      break;
    }
    case MessageType::RPCPlayerInteract:
      notices_.interacting.push_back(message.as<protos::RPCPlayerInteract>()->id);
      break;
    case MessageType::RPCOpenChest:
      notices_.opened_chests.push_back(message.as<protos::RPCOpenChest>()->id);
      break;
    case MessageType::RPCNotEnoughItem:
      notices_.missing_items.push_back(message.as<protos::RPCNotEnoughItem>()->item_type);
      break;
    case MessageType::RPCOpenSetLabelDialog:
      notices_.label_dialogs.push_back(message.as<protos::RPCOpenSetLabelDialog>()->id);
      break;
    case MessageType::InteractSearchComponentRepl: {
      const auto* search = message.as<protos::InteractSearchComponentRepl>();
      InteractTargetSeen seen;
      if (search->current_target) seen.target = search->current_target->value;
      if (search->current_interact_label) seen.label = search->current_interact_label->value;
      notices_.interact_targets.push_back(seen);
      break;
    }
    case MessageType::NotifyGeneric: {
      const auto* notice = message.as<protos::NotifyGeneric>();
      notices_.notices.push_back(NoticeSeen{notice->header, notice->color, notice->keys, notice->values});
      break;
    }
    case MessageType::ServerKicked:
      kick_reason_ = message.as<protos::ServerKicked>()->reason;
      phase_ = BotPhase::Kicked;
      break;
    case MessageType::ServerLockdown:
      refusal_ = message.as<protos::ServerLockdown>()->msg;
      phase_ = BotPhase::Refused;
      break;
    case MessageType::ServerBanned:
      refusal_ = "banned";
      phase_ = BotPhase::Refused;
      break;
    default:
      break;
  }
}

protos::Bytes BotSession::interact() const {
  // The server ignores the id and uses the target it offered.
  return codec_.encode_frame(protos::InputInteract{});
}

protos::Bytes BotSession::request_day_time() const { return codec_.encode_frame(protos::PlayerRequestDayTime{}); }

protos::Bytes BotSession::set_label(std::uint64_t plate, std::string text) const {
  protos::InputSetLabel label;
  label.id = plate;
  label.message = std::move(text);
  return codec_.encode_frame(label);
}

BotSession::Frames BotSession::tick(Clock::time_point now) {
  Frames out;
  if (now >= next_ping_) {
    protos::Ping ping;
    ping.time = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    out.push_back(codec_.encode_frame(ping));
    next_ping_ = now + settings_.ping_interval;
  }
  if (!user_id_) {
    // A store that does not know the key refuses it without a word.
    if (quick_key_sent_at_ && now - *quick_key_sent_at_ >= settings_.quick_key_wait) sign_in(out, now);
    if (now >= sign_in_deadline_) sign_in_timed_out_ = true;
  }
  if (phase_ != BotPhase::Playing) return out;
  if (now >= next_turn_) {
    // A new heading every half second to two seconds; one turn in five stands still.
    std::uniform_real_distribution<float> angle(0.0f, 2.0f * std::numbers::pi_v<float>);
    std::uniform_int_distribution<int> stand(0, 4);
    std::uniform_int_distribution<int> pause_ms(500, 2000);
    if (stand(random_) == 0 && !settings_.vary_every_input) {
      heading_ = {0.0f, 0.0f};
    } else {
      const float a = angle(random_);
      heading_ = {std::cos(a), std::sin(a)};
    }
    next_turn_ = now + std::chrono::milliseconds(pause_ms(random_));
  }
  if (now >= next_input_) {
    protos::InputMsg input;
    input.move = protos::Vector2Msg{};
    if (steering_) {
      heading_ = steering_->move;
      input.look = protos::Vector2Msg{};
      input.look->x = steering_->look.first;
      input.look->y = steering_->look.second;
      // The button's state counts only when flagged as changed.
      input.primary_action = steering_->primary_action;
      input.primary_action_changed = steering_->primary_action != action_held_;
      action_held_ = steering_->primary_action;
    }
    std::pair<float, float> move = heading_;
    if (settings_.vary_every_input && !steering_) {
      // The walk wavers around its heading and the look sweeps on.
      std::uniform_real_distribution<float> waver(-0.35f, 0.35f);
      std::uniform_real_distribution<float> sweep(0.05f, 0.3f);
      const float a = std::atan2(heading_.second, heading_.first) + waver(random_);
      move = {std::cos(a), std::sin(a)};
      look_angle_ = std::remainder(look_angle_ + sweep(random_), 2.0f * std::numbers::pi_v<float>);
      input.look = protos::Vector2Msg{};
      input.look->x = std::cos(look_angle_);
      input.look->y = std::sin(look_angle_);
    }
    input.move->x = move.first;
    input.move->y = move.second;
    out.push_back(codec_.encode_frame(input));
    // Paced from the last deadline, not from now, so that a driver that calls
    // `tick` every few milliseconds still sends at the tick rate; one late by
    // more than an interval starts afresh rather than sending a burst.
    next_input_ = settings_.vary_every_input ? std::max(next_input_ + settings_.input_interval, now)
                                             : now + settings_.input_interval;
  }
  return out;
}

}  // namespace velmoran::bot
