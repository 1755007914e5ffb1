#pragma once
// One bot's side of the game protocol, apart from any transport: it is given
// every frame the server sends (already unscrambled) and the passing of time,
// and answers with the frames to send. The bot program drives it over its own
// WebSocket connections; the end-to-end tests drive it over theirs.
//
// The session plays as a returning player would: it sends its viewport and
// keeps pinging, signs in with the quick key it kept from an earlier sign-in
// (the first time, or when the server refuses the key - by saying so, or by
// no answer within `quick_key_wait` - by a VK sign-in with the application
// secret of the settings), keeps the account's
// `access_token` as its quick key, spawns with a nickname once signed in and
// then walks at random, steered by its seed. It keeps its inventory and the
// answers to build, craft, shop and repair requests as the server tells them,
// for a driver that sends such requests through the connection.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "modules/network/protos/codec.h"

namespace velmoran::bot {

// What every bot shares: the values of the settings and the pace of play.
struct BotSettings {
  std::string shared_secret;  // `network.shared_secret`
  std::uint8_t frame_mask = 0;  // `network.frame_mask`
  std::string vk_api_id;      // `server.vk_api_id`
  std::string vk_api_secret;  // `server.vk_api_secret`
  float viewport_width = 40.0f;
  float viewport_height = 24.0f;
  // A bot sends its input about ten times a second, its walk turning every
  // half second to two seconds; `send_input_every_tick` makes it send as a
  // game client does.
  std::chrono::microseconds input_interval{100'000};
  // Every input turns the walk a little and the look further, as a player's
  // hand on the keys and the mouse does; the walk then never stands still.
  bool vary_every_input = false;
  std::chrono::milliseconds ping_interval{1000};
  // A server whose store does not know a quick key may answer nothing at all:
  // with no account this long after the quick key went out, the bot signs in
  // by VK instead.
  std::chrono::milliseconds quick_key_wait{3000};
  // Not signed in this long after the connection opened: the bot counts the
  // error `sign_in_timeout` (and goes on waiting).
  std::chrono::milliseconds sign_in_limit{10000};
};

// Where a bot keeps its account between runs.
struct BotIdentity {
  std::string viewer_id;  // the VK player id of its first sign-in
  std::string nickname;
  std::string key_file;   // holds the quick key; empty: kept in memory only
};

// Makes the bots send one input per server tick (`fps` ticks a second), with
// the move and look directions changing at every input, as a game client
// does. `fps` must be positive.
void send_input_every_tick(BotSettings& settings, int fps);

enum class BotPhase { SigningIn, Spawning, Playing, Kicked, Refused };

// One inventory slot as the client is told it: an empty slot has count 0,
// type -1 and durability -1.
struct SlotView {
  std::int32_t count = 0;
  std::int32_t type = -1;
  std::int32_t durability = -1;
  friend bool operator==(const SlotView&, const SlotView&) = default;
};

// The player's own inventory as its client knows it from the inventory
// messages, and how many grid slots each ReplicateInventory carried: the
// whole grid comes once, then only the slots that changed.
struct InventoryView {
  std::vector<SlotView> grid;  // as long as the highest slot index sent
  std::vector<std::size_t> grid_messages;  // slots carried, per ReplicateInventory
  std::optional<std::int32_t> active_index;
  std::int32_t hat = -1;            // the hat's kind; -1 when none
  std::int32_t shield = -1;         // the shield's kind; -1 when none
  std::int32_t shield_durability = -1;
  SlotView cursor;
  std::size_t cursor_messages = 0;
};

// The server's answer to one build, craft, shop or repair request.
struct RequestAnswer {
  std::int32_t id = 0;
  bool flag = false;
  std::uint32_t reason = 0;
  bool test_pass = false;  // build answers only
  friend bool operator==(const RequestAnswer&, const RequestAnswer&) = default;
};

// The answers the bot got, by pipeline, in arrival order. The bot's own play
// sends no such requests; a driver that sends them reads the answers here.
struct RequestAnswers {
  std::vector<RequestAnswer> builds;
  std::vector<RequestAnswer> crafts;
  std::vector<RequestAnswer> shops;
  std::vector<RequestAnswer> repairs;
};

// A daily reward the server announced: the rewarded player and its items.
struct RewardSeen {
  std::uint64_t id = 0;
  std::vector<std::int32_t> item_types;
  std::vector<std::int32_t> item_counts;
  friend bool operator==(const RewardSeen&, const RewardSeen&) = default;
};

// A generic notice: its header, colour and key/value pairs.
struct NoticeSeen {
  std::string header;
  std::uint32_t color = 0;
  std::vector<std::string> keys;
  std::vector<std::string> values;
  friend bool operator==(const NoticeSeen&, const NoticeSeen&) = default;
};

// What the player would interact with now, as one InteractSearchComponentRepl
// told it: the target's id (none when nothing is in reach) and the label.
struct InteractTargetSeen {
  std::optional<std::uint64_t> target;
  std::uint32_t label = 0;
  friend bool operator==(const InteractTargetSeen&, const InteractTargetSeen&) = default;
};

// What the bot was told of interactions and of the day, in arrival order.
struct WorldNotices {
  std::vector<float> hours;                      // DayTimeMessage: announced or asked for
  std::vector<RewardSeen> rewards;               // LeaderboardRewarded
  std::vector<std::uint64_t> interacting;        // RPCPlayerInteract: who interacted
  std::vector<std::uint64_t> opened_chests;      // RPCOpenChest
  std::vector<std::uint32_t> missing_items;      // RPCNotEnoughItem: the kind not held
  std::vector<std::uint64_t> label_dialogs;      // RPCOpenSetLabelDialog: the plate to label
  std::vector<NoticeSeen> notices;               // NotifyGeneric
  std::vector<InteractTargetSeen> interact_targets;  // InteractSearchComponentRepl
};

// Everything a bot saw, for the report.
struct BotCounters {
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
  std::map<std::string, std::uint64_t> message_types;  // batches unpacked, by message name
};

// Input a driver gives a bot in place of its random walk: the direction to
// walk, the direction to look and whether the action button is held.
struct BotSteering {
  std::pair<float, float> move{0.0f, 0.0f};
  std::pair<float, float> look{0.0f, 0.0f};
  bool primary_action = false;
};

class BotSession {
 public:
  using Clock = std::chrono::steady_clock;
  using Frames = std::vector<protos::Bytes>;

  // `settings` is kept by reference and outlives the session.
  BotSession(const BotSettings& settings, BotIdentity identity, std::uint64_t seed);

  // The frames to send once the connection is open.
  Frames start(Clock::time_point now);
  // One frame from the server; the frames to send in answer. Never throws:
  // a frame that does not decode is counted (`undecodable_frames`).
  Frames receive(std::span<const std::uint8_t> frame, Clock::time_point now);
  // The frames due by `now` (pings and movement).
  Frames tick(Clock::time_point now);

  // Called with every message the server sent, batches unpacked, in order.
  std::function<void(const protos::AnyMessage&)> on_message;

  BotPhase phase() const { return phase_; }
  bool signed_in() const { return user_id_.has_value(); }
  bool spawned() const { return session_.has_value(); }
  const std::optional<std::string>& user_id() const { return user_id_; }
  const std::optional<std::string>& session() const { return session_; }
  // The id of the bot's own entity (the last AssignId).
  std::optional<std::uint64_t> own_id() const { return own_id_; }
  const std::optional<std::string>& kick_reason() const { return kick_reason_; }
  // The text of a ServerLockdown that refused the spawn.
  const std::optional<std::string>& refusal() const { return refusal_; }
  std::optional<Clock::time_point> first_add_at() const { return first_add_at_; }
  std::uint64_t undecodable_frames() const { return undecodable_frames_; }
  // Whether the sign-in took longer than `sign_in_limit` (it may have come later).
  bool sign_in_timed_out() const { return sign_in_timed_out_; }
  const BotCounters& counters() const { return counters_; }
  const InventoryView& inventory() const { return inventory_; }
  const RequestAnswers& answers() const { return answers_; }
  const WorldNotices& notices() const { return notices_; }
  const std::string& quick_key() const { return quick_key_; }
  // The session to ask for at the next spawn (a reconnecting player's own).
  void resume_session(std::string session) { resume_session_ = std::move(session); }
  // The direction the bot walks (x, y), before any wavering, for tests.
  std::pair<float, float> heading() const { return heading_; }
  // From now on the bot sends this input instead of walking at random; none
  // goes back to the random walk.
  void steer(std::optional<BotSteering> steering) { steering_ = steering; }

  // Frames for a driver to send: press interact (the server picks the
  // target), ask for the hour, and write `text` on the plate `plate`.
  protos::Bytes interact() const;
  protos::Bytes request_day_time() const;
  protos::Bytes set_label(std::uint64_t plate, std::string text) const;

  const protos::FrameCodec& codec() const { return codec_; }

 private:
  void handle(const protos::AnyMessage& message, Clock::time_point now, Frames& out);
  void sign_in(Frames& out, Clock::time_point now);
  void send_spawn(Frames& out);
  void keep_quick_key(const std::string& key);
  void load_quick_key();

  const BotSettings& settings_;
  BotIdentity identity_;
  protos::FrameCodec codec_;
  std::mt19937_64 random_;

  BotPhase phase_ = BotPhase::SigningIn;
  std::string quick_key_;
  bool quick_key_tried_ = false;
  std::optional<Clock::time_point> quick_key_sent_at_;  // while its answer is awaited
  Clock::time_point sign_in_deadline_ = Clock::time_point::max();
  bool sign_in_timed_out_ = false;
  std::string challenge_;
  std::optional<std::string> user_id_;
  std::optional<std::string> session_;
  std::optional<std::string> resume_session_;
  bool spawn_sent_ = false;
  std::optional<std::uint64_t> own_id_;
  std::optional<std::string> kick_reason_;
  std::optional<std::string> refusal_;
  std::optional<Clock::time_point> first_add_at_;
  std::uint64_t undecodable_frames_ = 0;
  BotCounters counters_;
  InventoryView inventory_;
  RequestAnswers answers_;
  WorldNotices notices_;

  Clock::time_point next_ping_{};
  Clock::time_point next_input_{};
  Clock::time_point next_turn_{};
  std::pair<float, float> heading_{0.0f, 0.0f};
  float look_angle_ = 0.0f;  // the look of `vary_every_input`, radians
  std::optional<BotSteering> steering_;
  bool action_held_ = false;  // as last sent
};

}  // namespace velmoran::bot
