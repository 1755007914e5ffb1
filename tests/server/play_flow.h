#pragma once
// Playing the bundled world end to end: what the flows of building, fighting,
// travelling and sacrificing share on top of the interaction players. Items
// are used and weapons swung as a client does it (slot selection, the
// primary action and its look direction), buildings are asked for with build
// requests, and the day clock is set where a flow needs night or day.
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <thread>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ecs/join.h"
#include "entities/components.h"
#include "entities/kinds.h"
#include "interaction_flow.h"
#include "modules/buff/components.h"
#include "modules/environment/components.h"
#include "modules/hierarchy/components.h"
#include "modules/network/protos/build.msg.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::server::play_flow {

using entities::EntityType;

class PlayFlow : public interaction_flow::InteractionFlow {
 protected:
  // Selects the slot, then presses the primary action once: a use, a throw.
  void use_slot(Player& player, std::int32_t index) {
    select(player, index);
    step({&player});
    protos::InputMsg press;
    press.primary_action = true;
    press.primary_action_changed = true;
    send(player, press);
  }

  void select(Player& player, std::int32_t index) {
    protos::InputSelectInventoryMessage select;
    select.index = index;
    send(player, select);
  }

  // Holds (or lets go of) the primary action, looking along `look`: a
  // weapon in hand swings or shoots again and again while it is held.
  void hold_primary(Player& player, bool held, Vec2 look) {
    protos::InputMsg input;
    input.look = protos::Vector2Msg{};
    input.look->x = look.x;
    input.look->y = look.y;
    input.primary_action = held;
    input.primary_action_changed = true;
    send(player, input);
  }

  // Takes the spawn protection away, so that hits count at once.
  void unprotect(const Player& player) {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.get_mut<modules::buff::BuffComponent>(player.entity)->buffs.erase(
        modules::buff::BuffKind::NoDamage);
  }

  // Sets the day clock's hour (the clock runs on from there).
  void set_hour(float hour) {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.fetch_mut<modules::environment::DayTime>().hour = hour;
  }

  // Asks to build `kind` at `at` and gives the answer the client is told.
  std::optional<protos::BuildResponse> ask_to_build(Player& player, EntityType kind, Vec2 at) {
    protos::InputBuildRequest request;
    request.id = next_request_++;
    request.build_type = entities::entity_type_code(kind);
    request.x = at.x;
    request.y = at.y;
    send(player, request);
    const auto answer = [&]() -> std::optional<protos::BuildResponse> {
      for (const auto& response : all_of<protos::BuildResponse>(player.heard)) {
        if (response.id == request.id) return response;
      }
      return std::nullopt;
    };
    run_until({&player}, [&] { return answer().has_value(); });
    return answer();
  }

  // Builds `kind` `distance` away on one of the four sides of the player (a
  // side may be taken, or lie on a tile that forbids building), skipping the
  // sides in `avoid`; gives the built entity, once it stands, and the side.
  struct Built {
    ecs::Entity entity;
    Vec2 side;
  };
  std::optional<Built> build_beside(Player& player, EntityType kind, float distance = 2.5f,
                                    const std::vector<Vec2>& avoid = {}) {
    const Vec2 at = position_of(player.entity);
    for (const Vec2 side : kSides) {
      if (std::find(avoid.begin(), avoid.end(), side) != avoid.end()) continue;
      const auto answer = ask_to_build(player, kind, {at.x + side.x * distance, at.y + side.y * distance});
      if (!answer || !answer->flag) continue;
      std::optional<ecs::Entity> built;
      run_until({&player}, [&] {
        built = newest_child_of_kind(player.entity, kind);
        return built.has_value();
      });
      if (built) return Built{*built, side};
    }
    return std::nullopt;
  }

  // The owner's last child of `kind`, when one lives.
  std::optional<ecs::Entity> newest_child_of_kind(ecs::Entity owner, EntityType kind) {
    std::lock_guard lock(game_->world->lock);
    const ecs::World& w = game_->world->world;
    std::optional<ecs::Entity> found;
    ecs::join(w.entities(), w.read<modules::hierarchy::ChildComponent>(), w.read<entities::EntityTypeComponent>())
        .each([&](ecs::Entity e, const modules::hierarchy::ChildComponent& child, const entities::EntityTypeComponent& type) {
          if (child.parent == owner && type.kind == kind) found = e;
        });
    return found;
  }

  // The kind codes of the points of the last minimap the player was sent.
  static std::vector<std::uint16_t> last_minimap_kinds(const std::vector<AnyMessage>& heard) {
    std::vector<std::uint16_t> kinds;
    for (auto m = heard.rbegin(); m != heard.rend(); ++m) {
      const auto* minimap = m->as<protos::ReplicateMinimap>();
      if (minimap == nullptr) continue;
      const auto& bytes = minimap->positions;
      for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        kinds.push_back(static_cast<std::uint16_t>(std::uint8_t(bytes[i + 4]) | std::uint8_t(bytes[i + 5]) << 8));
      }
      break;
    }
    return kinds;
  }

  // Steps until `done`, for at least `ticks` ticks and up to ten seconds:
  // what waits on the store's worker thread takes time rather than ticks.
  bool wait_until(const std::vector<Player*>& players, const std::function<bool()>& done, int ticks = 80) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < ticks || std::chrono::steady_clock::now() < deadline; ++i) {
      step(players);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  static constexpr std::array<Vec2, 4> kSides = {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}};

 private:
  std::int32_t next_request_ = 1;
};

}  // namespace velmoran::server::play_flow
