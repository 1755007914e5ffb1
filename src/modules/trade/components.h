#pragma once
// Player-to-player trade: the pending requests and the open trades, kept in
// one world resource so that whoever ends a player's stay (the final quit)
// can settle that player's trade before its inventory is saved.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ecs/entity.h"
#include "modules/environment/anchor.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::trade {

using TradeClock = std::chrono::steady_clock;

// Shared by requests and trades.
enum class TradeState : std::uint8_t {
  New = 0,      // made this tick, nothing sent yet
  Changed = 1,  // trades only: a ready flag changed, both players get the trade again
  Sent = 2,     // delivered; both players hold the current state
  Closed = 3,   // removed at the end of the tick (a trade is settled first)
};

// Longest distance between the two players of a pending request; also the
// reach entered with each trade bag in the players' open bags.
inline constexpr float kTradeDistance = 10.0f;
// A request dies this long after it was made; a trade this long after it was
// opened or its content last changed.
inline constexpr std::chrono::seconds kTradeLifetime{60};
// A ready flag changes only once the content has stood still this long
// (whole seconds).
inline constexpr std::chrono::seconds kReadyDelay{3};
inline constexpr std::size_t kTradeBagSlots = 20;
// What a player may put into a trade bag: no stack bound to a player.
inline constexpr std::uint8_t kTradeBagPersonalRule = 2;

struct TradeRequest {
  TradeClock::time_point created;
  ecs::Entity from;  // the player who asks
  ecs::Entity to;    // the player asked
  TradeState state = TradeState::New;
};

struct TradeSide {
  ecs::Entity trader;
  ecs::Entity bag;  // the bag this side fills (after a completed exchange: the one it receives)
  // Keeps the bag alive: once the trade lets go of it, the anchor clean-up
  // deletes the bag.
  environment::AnchorToken bag_handle;
  bool ready = false;
  // Where the trader last stood, kept while the trade runs: what cannot go
  // back into the trader's inventory falls here when neither player has a
  // place any more, so that nothing is destroyed.
  Vec2 last_position;
};

struct Trade {
  TradeClock::time_point changed_at;  // opening, or the last change of a bag's content
  TradeSide side_a;                   // the player who asked
  TradeSide side_b;                   // the player who accepted
  TradeState state = TradeState::New;
};

// World resource: requests in creation order, trades in opening order. Held
// in memory only.
struct TradeBook {
  std::vector<TradeRequest> requests;
  std::vector<Trade> trades;
};

}  // namespace velmoran::modules::trade
