#pragma once
// The players of the interaction checks: signed-in players of the server's own
// world, each with its client and everything the client was sent, stepped tick
// by tick through the real game loop.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "connection_flow.h"
#include "map_clearing.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/protos/inventory.msg.h"

namespace velmoran::server::interaction_flow {

namespace inv = modules::inventory;
using modules::interaction::InteractSearchComponent;

class InteractionFlow : public ConnectionFlow {
 protected:
  // A signed-in player with its client and everything the client was sent
  // since it joined (batches unpacked).
  struct Player {
    std::unique_ptr<GameClient> client;
    ecs::Entity entity;
    std::uint64_t id = 0;
    std::vector<AnyMessage> heard;
  };

  // Ticks until the game has queued the client's kick (its entity is gone
  // or waits for its disconnect), then reads the client's frames to the
  // connection's end: the ServerKicked's reason, or nothing when the
  // connection ends without one or no kick comes within 100 ticks and 10 s
  // (a kick may wait for the store's worker). The client sends nothing
  // meanwhile: the game may drop the connection in the kick's own tick, and
  // a frame the transport then takes from the client ends the connection
  // before the kick is written.
  std::optional<std::string> kick_reason(Player& player) {
    const auto kicked = [&] {
      std::lock_guard lock(game_->world->lock);
      const ecs::World& w = game_->world->world;
      return !w.is_alive(player.entity) ||
             w.fetch<modules::network::DelayedDisconnects>().entries.contains(player.entity);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; !kicked(); ++i) {
      if (i >= 100 && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      tick_once();
      // Time for what the client sent before, and for the store's answers.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (std::optional<WireBytes> frame = player.client->try_read_frame(std::chrono::seconds(5))) {
      std::vector<AnyMessage> parts;
      AnyMessage m = decode(*frame);
      if (m.type == MessageType::PackedMessage) {
        parts = unpack(*frame);
      } else {
        parts.push_back(std::move(m));
      }
      for (const AnyMessage& part : parts) {
        if (const auto* kicked_message = part.as<protos::ServerKicked>()) return kicked_message->reason;
      }
    }
    return std::nullopt;
  }

  std::unique_ptr<Player> enter(const std::string& user) {
    auto player = std::make_unique<Player>();
    player->client = connect();
    const auto [spectator, challenge] = join(*player->client);
    sign_in(spectator, user);
    const std::optional<ecs::Entity> spawned = spawn(*player->client, spectator, challenge);
    EXPECT_TRUE(spawned.has_value());
    if (!spawned) return player;
    player->entity = *spawned;
    EXPECT_TRUE(tick_until([&](ecs::World& w) { return w.get<inv::InventoryComponent>(*spawned) != nullptr; }));
    std::lock_guard lock(game_->world->lock);
    player->id = game_->world->world.get<modules::id::IdComponent>(*spawned)->id;
    return player;
  }

  // Puts the player, body and all, at `at`, as a teleport does (the spatial
  // hash hears of the move).
  void place(const Player& player, Vec2 at) {
    std::lock_guard lock(game_->world->lock);
    ASSERT_TRUE(move_body_and_all(game_->world->world, player.entity, at));
  }

  Vec2 position_of(ecs::Entity e) {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.get<TransformComponent>(e)->position.value;
  }
  std::uint64_t id_of(ecs::Entity e) {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.get<modules::id::IdComponent>(e)->id;
  }

  template <class T>
  void send(Player& player, const T& message) {
    player.client->send_frame(protos::FrameCodec(mask_).encode_frame(message));
  }

  // One tick: each player's client gets a Ping first (sent after whatever the
  // test sent it), and everything each client is sent up to the Ping's echo
  // joins its `heard`. A Ping that reached the server only after the tick
  // took its messages (a loaded machine) is answered by one more tick.
  void step(const std::vector<Player*>& players) {
    const protos::FrameCodec codec(mask_);
    for (Player* p : players) p->client->send_frame(codec.encode_frame(protos::Ping{}));
    tick_once();
    for (Player* p : players) {
      for (int late = 0;;) {
        std::optional<WireBytes> frame = p->client->try_read_frame(std::chrono::milliseconds(500));
        if (!frame) {
          if (++late > 20) throw std::runtime_error("no Ping echo within 20 ticks");
          tick_once();
          continue;
        }
        AnyMessage m = decode(*frame);
        if (m.type == MessageType::Ping) break;
        if (m.type == MessageType::PackedMessage) {
          for (AnyMessage& part : unpack(*frame)) p->heard.push_back(std::move(part));
        } else {
          p->heard.push_back(std::move(m));
        }
      }
    }
  }
  bool run_until(const std::vector<Player*>& players, const std::function<bool()>& done, int ticks = 80) {
    for (int i = 0; i < ticks; ++i) {
      step(players);
      if (done()) return true;
    }
    return false;
  }
  void run(const std::vector<Player*>& players, int ticks) {
    for (int i = 0; i < ticks; ++i) step(players);
  }

  // Whether the player's search offers the entity with `id` under `label`.
  bool offered(const Player& player, std::uint64_t id, std::uint8_t label) {
    std::lock_guard lock(game_->world->lock);
    const auto* search = game_->world->world.get<InteractSearchComponent>(player.entity);
    return search != nullptr && search->current_target.value == id && search->current_interact_label.value == label;
  }


  template <class T>
  static std::vector<T> all_of(std::span<const AnyMessage> heard) {
    std::vector<T> found;
    for (const AnyMessage& m : heard) {
      if (const T* typed = m.as<T>()) found.push_back(*typed);
    }
    return found;
  }

  // How many of the notices `T` heard name the entity `id`.
  template <class T>
  static std::size_t notices_about(std::span<const AnyMessage> heard, std::uint64_t id) {
    const auto notices = all_of<T>(heard);
    return static_cast<std::size_t>(
        std::count_if(notices.begin(), notices.end(), [&](const T& n) { return n.id == id; }));
  }

  // The count of `kind` in the grid as the replicated inventory last told it.
  static std::int64_t told_count(const std::vector<AnyMessage>& heard, inv::ItemType kind) {
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> slots;  // index -> kind, count
    for (const auto& update : all_of<protos::ReplicateInventory>(heard)) {
      for (std::size_t i = 0; i < update.index.size(); ++i) slots[update.index[i]] = {update.type[i], update.count[i]};
    }
    std::int64_t total = 0;
    for (const auto& [index, slot] : slots) {
      if (slot.first == static_cast<std::int32_t>(kind)) total += slot.second;
    }
    return total;
  }

  // Gives the player `count` items of `kind` as the game gives items, and
  // gives the grid slot they landed in once its client has been told.
  std::optional<std::int32_t> give(Player& player, inv::ItemType kind, std::uint64_t count) {
    {
      std::lock_guard lock(game_->world->lock);
      inv::InventoryAddEvent add;
      add.stack = stack_of(kind, count);
      add.reason = "test";
      add.entity = player.entity;
      game_->world->world.fetch_mut<ecs::EventChannel<inv::InventoryAddEvent>>().write(std::move(add));
    }
    const std::int64_t before = told_count(player.heard, kind);
    if (!run_until({&player}, [&] { return told_count(player.heard, kind) == before + static_cast<std::int64_t>(count); })) {
      return std::nullopt;
    }
    std::lock_guard lock(game_->world->lock);
    const auto& slots = game_->world->world.get<inv::InventoryComponent>(player.entity)->grid.slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].stack && slots[i].stack->kind() == kind) return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
  }

  static inv::ItemStack stack_of(inv::ItemType kind, std::uint64_t count) {
    const inv::ItemInfo* info = inv::find_item_info(inv::items_database(), kind);
    EXPECT_NE(info, nullptr);
    return inv::make_item_stack(info != nullptr ? *info : inv::ItemInfo{}, count);
  }
};

}  // namespace velmoran::server::interaction_flow
