#include "modules/network/systems/network_send.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/outgoing_batches.h"
#include "modules/spatial/spatial_hash.h"

namespace velmoran::modules::network {
namespace {

// The copy goes into the storage of a frame the client was sent before,
// when its connection has given one back, rather than into a new buffer.
void deliver_copy(const NetworkComponent& network, const Bytes& frame, DeferredWakes& wakes) {
  if (!network.connection) return;
  Bytes copy = frame_buffer(*network.connection);
  copy.assign(frame.begin(), frame.end());
  deliver_frame(*network.connection, std::move(copy), &wakes);
}

}  // namespace

CellRange area_cells(const spatial::SpatialHash& hash, float x, float y, float reach) {
  const std::size_t c = hash.cell_size();
  return {spatial::chunk_coordinate(x - reach, c, hash.width()), spatial::chunk_coordinate(x + reach, c, hash.width()),
          spatial::chunk_coordinate(y - reach, c, hash.height()),
          spatial::chunk_coordinate(y + reach, c, hash.height())};
}

void NetworkSendSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const protos::FrameCodec& codec = world.fetch<NetworkCodec>().codec;
    move_addressed_messages(world);
    send_batches(world, codec);
    send_broadcasts(world, codec);
    wakes_.run();
  });
}

void NetworkSendSystem::move_addressed_messages(ecs::World& world) {
  auto& entries = world.fetch_mut<AddressedMessageQueue>().entries;
  if (entries.empty()) return;
  const auto& table = world.fetch<id::EntityTable>();
  auto& networks = world.write<NetworkComponent>();
  // Compacted in place: the kept entries stay in their order at the front.
  std::size_t kept = 0;
  for (AddressedMessage& entry : entries) {
    const std::optional<ecs::Entity> entity = table.entity_of(entry.id);
    // An entity going this tick (a spectator that spawned, a dead player) may
    // still hold the id in the table; its connection has moved or is closing,
    // so the message waits for the entity that takes the id over.
    NetworkComponent* network = entity && !world.is_dying(*entity) ? networks.get_mut(*entity) : nullptr;
    if (network != nullptr && !network->retired) {
      network->outgoing.push_back(std::move(entry.message));
      continue;
    }
    if (--entry.passes_left <= 0) continue;
    if (&entries[kept] != &entry) entries[kept] = std::move(entry);
    ++kept;
  }
  entries.resize(kept);
}

void NetworkSendSystem::send_batches(ecs::World& world, const protos::FrameCodec& codec) {
  auto& networks = world.write<NetworkComponent>();
  SharedFrames* shared = world.try_fetch_mut<SharedFrames>();
  ecs::join(networks).each(
      [&](NetworkComponent& network) { send_outgoing(network, codec, pending_, shared, &wakes_); });
  if (shared) shared->bytes.clear();
}

void NetworkSendSystem::send_broadcasts(ecs::World& world, const protos::FrameCodec& codec) {
  broadcasts_.swap(world.fetch_mut<NetworkBroadcastQueue>().items);
  widest_half_view_ = -1.0f;
  for (NetworkBroadcastMessageType& broadcast : broadcasts_) {
    const Bytes& frame = std::visit(
        [&](const auto& payload) -> const Bytes& {
          if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, Bytes>) {
            return payload;
          } else {
            codec.encode_message(payload, broadcast_frame_);
            return broadcast_frame_;
          }
        },
        broadcast.payload);
    std::visit(
        [&](const auto& to) {
          using To = std::decay_t<decltype(to)>;
          if constexpr (std::is_same_v<To, BroadcastToAll>) {
            ecs::join(world.read<NetworkComponent>()).each([&](const NetworkComponent& network) {
              deliver_copy(network, frame, wakes_);
            });
          } else if constexpr (std::is_same_v<To, BroadcastToArea>) {
            send_to_area(world, to, frame);
          } else if constexpr (std::is_same_v<To, BroadcastToViewers>) {
            send_to_viewers(world, to.entity, frame);
          } else {
            send_to_team(world, to.entity, frame);
          }
        },
        broadcast.recipients);
  }
  broadcasts_.clear();
}

void NetworkSendSystem::send_to_area(ecs::World& world, const BroadcastToArea& area, const Bytes& frame) {
  const auto& networks = world.read<NetworkComponent>();
  // A client receives when the point lies within half its viewport width, so
  // the cells searched must reach as far as the widest viewport does, even
  // where the broadcast's radius alone would search fewer.
  if (widest_half_view_ < 0.0f) {
    widest_half_view_ = 0.0f;
    ecs::join(networks).each([&](const NetworkComponent& network) {
      const float half = network.viewport.width / 2.0f;
      if (network.connection && half > widest_half_view_) widest_half_view_ = half;
    });
  }
  const float reach = area.radius > widest_half_view_ ? area.radius : widest_half_view_;

  const auto& hash = world.fetch<spatial::SpatialHash>();
  const CellRange cells = area_cells(hash, area.x, area.y, reach);
  area_candidates_.clear();
  for (std::size_t column = cells.first_column; column <= cells.last_column; ++column) {
    for (std::size_t row = cells.first_row; row <= cells.last_row; ++row) {
      const auto& chunk = hash.chunk({column, row});
      area_candidates_.insert(area_candidates_.end(), chunk.begin(), chunk.end());
    }
  }

  const auto& transforms = world.read<TransformComponent>();
  const Vec2 point{area.x, area.y};
  for (const ecs::Entity candidate : area_candidates_) {
    const TransformComponent* transform = transforms.get(candidate);
    const NetworkComponent* network = transform ? networks.get(candidate) : nullptr;
    if (!network) continue;
    const float d = distance(point, transform->position.value);
    if (network->viewport.width / 2.0f > d) deliver_copy(*network, frame, wakes_);
  }
}

void NetworkSendSystem::send_to_viewers(ecs::World& world, ecs::Entity entity, const Bytes& frame) {
  // A notice tells of what happened to the entity during this tick, so it
  // goes to every client that saw it then: also to those it left the view of
  // in this tick's replication (an entity hidden by the very event, such as a
  // faked death, would otherwise tell nobody).
  ecs::join(world.read<NetworkComponent>()).each([&](const NetworkComponent& network) {
    if (network.in_view.contains(entity) || network.previous_in_view.contains(entity)) {
      deliver_copy(network, frame, wakes_);
    }
  });
}

void NetworkSendSystem::send_to_team(ecs::World& world, ecs::Entity entity, const Bytes& frame) {
  // A world built without the team manager has no teams.
  const auto* manager = world.try_fetch<teams::TeamManager>();
  if (!manager) return;
  const auto& table = world.fetch<id::EntityTable>();
  const std::optional<std::uint64_t> id = table.id_of(entity);
  if (!id) return;
  const auto team = manager->member_to_team.find(*id);
  if (team == manager->member_to_team.end()) return;
  const std::optional<std::vector<std::uint64_t>> members = manager->team_members(team->second);
  if (!members) return;
  const auto& networks = world.read<NetworkComponent>();
  for (const std::uint64_t member : *members) {
    const std::optional<ecs::Entity> member_entity = table.entity_of(member);
    if (!member_entity) continue;
    if (const NetworkComponent* network = networks.get(*member_entity)) deliver_copy(*network, frame, wakes_);
  }
}

}  // namespace velmoran::modules::network
