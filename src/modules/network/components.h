#pragma once
// The server's record of one client's session, kept on the client's entity,
// and the events, queues and tables of the connection life cycle. Every
// system that talks to clients reads `received` and appends to `outgoing`;
// only the connection system, the send system and kicks touch the connection
// itself.
#include <array>
#include <chrono>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "backend_client/user_data.h"
#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/network/client_connection.h"
#include "modules/network/entity_set.h"
#include "modules/network/protos/codec.h"
#include "modules/network/shared_frames.h"
#include "modules/stats/components.h"

namespace velmoran::modules::network {

using protos::AnyMessage;
using protos::MessageType;

// Leaky bucket measured in time: each admitted item adds `interval` to the
// level, which drains at one second per second; an item is admitted while
// the level stays within `capacity`.
struct MessageLimiter {
  using Clock = std::chrono::steady_clock;

  Clock::duration capacity = std::chrono::seconds(1);
  Clock::duration interval = std::chrono::microseconds(2500);
  std::optional<Clock::time_point> last_update;
  Clock::duration level = Clock::duration::zero();

  // Admits one item at `now` (updating the state) or refuses it (leaving the
  // state as it was).
  bool admit(Clock::time_point now) {
    const Clock::time_point last = last_update.value_or(now);
    const Clock::duration elapsed = now > last ? now - last : Clock::duration::zero();
    const Clock::duration left = level > elapsed ? level - elapsed : Clock::duration::zero();
    if (left + interval > capacity) return false;
    last_update = now;
    level = left + interval;
    return true;
  }
};

// A sliding window of costly requests: at most `limit` admitted within
// `length` seconds of world time.
struct RequestWindow {
  // Oldest first; at most `limit` (a few) entries, so a vector that starts
  // empty without allocating beats a deque here.
  std::vector<double> expiries;
  double length = 0.0;
  std::uint8_t limit = 0;
  std::uint64_t refused = 0;  // taken and reset every tick

  RequestWindow() = default;
  RequestWindow(double window_length, std::uint8_t window_limit) : length(window_length), limit(window_limit) {}

  // Admits a request at world time `now`, or refuses and counts it.
  bool admit(double now) {
    if (expiries.size() < limit) {
      expiries.push_back(now + length);
      return true;
    }
    ++refused;
    return false;
  }
  // Drops the expired entries and takes the refused count.
  std::uint64_t take_refused(double now) {
    const auto expired = std::find_if(expiries.begin(), expiries.end(), [now](double e) { return e > now; });
    expiries.erase(expiries.begin(), expired);
    return std::exchange(refused, 0);
  }
};

// Refused requests summed over one tick.
struct RateLimitStats {
  std::uint64_t auth = 0;
  std::uint64_t take_inbox_entries = 0;
  std::uint64_t input_shop_requests = 0;

  std::uint64_t total() const { return auth + take_inbox_entries + input_shop_requests; }
  RateLimitStats& operator+=(const RateLimitStats& o) {
    auth += o.auth;
    take_inbox_entries += o.take_inbox_entries;
    input_shop_requests += o.input_shop_requests;
    return *this;
  }
};

struct RequestLimits {
  RequestWindow auth{60.0, 4};
  RequestWindow take_inbox_entries{60.0, 4};
  RequestWindow input_shop_requests{5.0, 10};
};

// Drops expired entries of the three windows and takes their refused counts.
inline RateLimitStats take_request_counts(RequestLimits& limits, double now) {
  RateLimitStats stats;
  stats.auth = limits.auth.take_refused(now);
  stats.take_inbox_entries = limits.take_inbox_entries.take_refused(now);
  stats.input_shop_requests = limits.input_shop_requests.take_refused(now);
  return stats;
}

struct Viewport {
  float width = 24.0f;
  float height = 24.0f;
};

// An entity shown to a client besides its view while `anchor` is in view and
// within `radius` of the client (the storage of a chest the client opened).
struct AttachedView {
  ecs::Entity shown;
  ecs::Entity anchor;
  float radius = 0.0f;
};

struct TradeLink {
  ecs::Entity other;
  float distance = 0.0f;
};

// A bag the player may use through the inventory's bag requests: the entity
// whose bag it is (an opened chest, or the player itself) and the reach kept
// with it by the opener.
struct OpenBag {
  ecs::Entity container;
  float distance = 0.0f;
};

struct NetworkComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  static constexpr bool ecs_tracked = true;

  // Decoded this tick, in arrival order; emptied by the next inbound pass.
  std::vector<AnyMessage> received;
  // Waiting for the next send pass, first in first out.
  std::vector<AnyMessage> outgoing;
  // Frames shared with other clients, each placed among `outgoing` (shared_frames.h).
  std::vector<SharedFrameRef> shared_outgoing;
  // Replication's split of the view of this tick against the last one, in
  // ascending entity order: entered, left and stayed.
  std::vector<ecs::Entity> entered_view;
  std::vector<ecs::Entity> left_view;
  std::vector<ecs::Entity> kept_in_view;
  // The last IntegrityCheckRequest text sent to this client.
  std::string integrity_request;
  RequestLimits request_limits;
  std::optional<std::string> session;
  // The client as resolved for the account service: not yet resolved (the
  // outer optional empty), resolved to nothing, or a text.
  std::optional<std::optional<std::string>> client_info;
  // What kind of client this is; 0 until the client says.
  std::uint8_t client_kind = 0;
  // Absent once the transport has gone: nothing is sent or received then.
  std::optional<ClientConnection> connection;
  MessageLimiter message_limiter;
  std::unordered_map<ecs::Entity, TradeLink> trade_links;
  // Bags the player has opened, by bag entity; the openers add entries.
  std::unordered_map<ecs::Entity, OpenBag> open_bags;
  // Shown to the client in this tick, and in the previous one.
  EntitySet in_view;
  EntitySet previous_in_view;
  // At most one entry per shown entity; replication prunes it, the openers add.
  std::vector<AttachedView> attached;
  Viewport viewport;
  double connected_at = 0.0;
  // Time total seconds from which the player's days survived count; the
  // leaderboard ranks the longer survivor first among equal scores.
  double survival_start = 0.0;
  double last_ping_time = 0.0;
  // Game time of the last minimap message sent to this client.
  double last_minimap_time = 0.0;
  bool cheater = false;
  bool retired = false;
  bool counted_as_player = false;
};

// The network record every client entity starts with: empty queues and view
// lists, fresh request windows (4 per 60 s, 4 per 60 s, 10 per 5 s) and frame
// limiter (one frame per 2.5 ms, 1 s of burst), a 24 x 24 viewport and no
// connection; the connection handling attaches the client later.
inline NetworkComponent new_network_component() { return NetworkComponent{}; }

// Queues a frame of `SharedFrames` for the client, behind everything queued so far.
inline void queue_shared_frame(NetworkComponent& network, std::uint32_t offset, std::uint32_t size) {
  network.shared_outgoing.push_back({static_cast<std::uint32_t>(network.outgoing.size()), offset, size});
}

// Appends a message for the client; it leaves with the next send pass.
inline void queue_message(NetworkComponent& network, AnyMessage message) {
  network.outgoing.push_back(std::move(message));
}
template <class T>
void queue_message(NetworkComponent& network, T message) {
  network.outgoing.push_back(protos::make_message(std::move(message)));
}

// The received messages of type T, in arrival order.
template <class T>
std::vector<const T*> received_messages(const NetworkComponent& network) {
  std::vector<const T*> out;
  for (const AnyMessage& m : network.received) {
    if (const T* typed = m.as<T>()) out.push_back(typed);
  }
  return out;
}

// The first received message of type T, if any.
template <class T>
const T* first_received(const NetworkComponent& network) {
  for (const AnyMessage& m : network.received) {
    if (const T* typed = m.as<T>()) return typed;
  }
  return nullptr;
}

template <class T>
bool has_received(const NetworkComponent& network) {
  return first_received<T>(network) != nullptr;
}

// Storage for the next frame to the client: the buffer of a frame sent to it
// before, once its connection task has handed that back; else a new one.
inline Bytes frame_buffer(const ClientConnection& connection) {
  if (connection.outbound.relay) return {};
  std::optional<WsMessage> spare = connection.outbound.websocket.take_spare();
  if (!spare) return {};
  return std::move(spare->data);
}

// Hands one encoded frame (a single message or a packed batch) to the
// client's sink; a client that is gone drops it. With `wakes` the wake-up of
// a WebSocket client's connection task is left to `wakes`, to be run with
// the others of the pass.
inline void deliver_frame(const ClientConnection& connection, Bytes frame, DeferredWakes* wakes = nullptr) {
  if (connection.outbound.relay) {
    (void)send_to_relay_client(*connection.outbound.relay, std::move(frame));
    return;
  }
  if (wakes) {
    (void)connection.outbound.websocket.send_deferring_wake(WsMessage::binary(std::move(frame)),
                                                            wakes->for_sink(connection.outbound));
    return;
  }
  (void)connection.outbound.websocket.send(WsMessage::binary(std::move(frame)));
}

// Encodes the message and sends it at once, bypassing `outgoing`.
inline void send_now(const ClientConnection& connection, const protos::FrameCodec& codec, AnyMessage message) {
  deliver_frame(connection, codec.encode_message(std::move(message)));
}
template <class T>
void send_now(const ClientConnection& connection, const protos::FrameCodec& codec, const T& message) {
  deliver_frame(connection, codec.encode_frame(message));
}

// Asks the transport to close; the connection stays until the transport reports its end.
inline void close_connection(const ClientConnection& connection) {
  if (connection.outbound.relay) {
    (void)force_disconnect_relay_client(*connection.outbound.relay);
    return;
  }
  (void)connection.outbound.websocket.send(WsMessage::close());
}

// World resource: the frame codec with the frame mask shared with the clients.
struct NetworkCodec {
  protos::FrameCodec codec{0};
};

// Written once per accepted client.
struct ConnectedEvent {
  ecs::Entity entity;
  std::uint64_t id = 0;
};

// Written once per client at its final quit when the entity has an id, with
// the statistics of the player's current life (taken out of StatisticsData).
struct DisconnectedEvent {
  std::optional<std::string> user_id;
  ecs::Entity entity;
  stats::UserStatisticsData statistics;
  std::uint64_t id = 0;
};

// Written once per spawn the spawn system carries out: a new player, or a
// player whose session a returning client took back (`restored`).
struct PlayerSpawnedEvent {
  std::optional<backend::UserData> user;  // the user's cached account, if signed in
  ecs::Entity entity;
  bool restored = false;
};

// Any system may kick a client; the connection system carries it out on its next run.
struct KickEvent {
  std::optional<std::uint64_t> id;  // used only when `entity` is absent
  std::optional<std::string> reason;
  std::optional<ecs::Entity> entity;
};

inline KickEvent kick(ecs::Entity entity, std::optional<std::string> reason = std::nullopt) {
  return KickEvent{std::nullopt, std::move(reason), entity};
}

// World resource: seconds left before each entity's final quit; 0 or less
// quits in the current tick.
struct DelayedDisconnects {
  std::unordered_map<ecs::Entity, double> entries;
};

// A message for a client named by its entity id, tried for a number of send passes.
struct AddressedMessage {
  std::uint64_t id = 0;
  AnyMessage message;
  std::int32_t passes_left = 0;
};

// World resource.
struct AddressedMessageQueue {
  std::vector<AddressedMessage> entries;
};

// One broadcast: who receives it and what. A frame payload is a complete
// codec frame sent byte for byte; a message payload is encoded once by the
// send pass.
struct BroadcastToAll {};
struct BroadcastToArea {
  float radius = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
};
struct BroadcastToViewers {
  ecs::Entity entity;
};
struct BroadcastToTeam {
  ecs::Entity entity;
};

struct NetworkBroadcastMessageType {
  std::variant<BroadcastToAll, BroadcastToArea, BroadcastToViewers, BroadcastToTeam> recipients;
  std::variant<Bytes, AnyMessage> payload;
};

// World resource: the broadcasts of the tick, in queue order.
struct NetworkBroadcastQueue {
  std::vector<NetworkBroadcastMessageType> items;

  void push(decltype(NetworkBroadcastMessageType::recipients) to, AnyMessage message) {
    items.push_back({to, std::move(message)});
  }
  void push_frame(decltype(NetworkBroadcastMessageType::recipients) to, Bytes frame) {
    items.push_back({to, std::move(frame)});
  }
};

// Per-player state of the anticheat checks: five values that start at 0.0,
// 2.0, 0.0, 2.0 and 200.0. The checks that read and write them come with the
// anticheat work; until then nothing changes them.
struct AnticheatComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::array<float, 5> values{0.0f, 2.0f, 0.0f, 2.0f, 200.0f};
};

}  // namespace velmoran::modules::network
