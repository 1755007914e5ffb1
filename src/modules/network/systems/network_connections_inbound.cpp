// The inbound pass of the connection system: drains every client's inbound
// channel into its `received` list.
#include <chrono>

#include "charter/charter.h"
#include "core/ecs/join.h"
#include "modules/character/components.h"
#include "modules/network/spawning.h"
#include "modules/network/systems/network_connections.h"
#include "utils/log.h"

namespace velmoran::modules::network {
namespace {

struct InboundContext {
  ecs::World& world;
  const protos::FrameCodec& codec;
  ecs::EventChannel<KickEvent>& kicks;
  const core::gameworld::NetworkPlayerChart* player_chart;
  const core::gameworld::NetworkSizesChart* sizes_chart;
  const core::gameworld::NetworkCountsChart* counts_chart;
};

void add_to_chart(const charter::ChartHandle* chart, std::string_view key, std::int64_t n) {
  if (chart != nullptr && *chart) charter::charter_add(*chart, key, n);
}

void kick_for(InboundContext& ctx, ecs::Entity entity, std::string_view reason) {
  ctx.kicks.write(KickEvent{std::nullopt, std::string(reason), entity});
}

// Takes one frame; false when the client must not be read further this tick.
bool take_frame(InboundContext& ctx, ecs::Entity entity, NetworkComponent& network, const Bytes& frame) {
  if (!network.message_limiter.admit(MessageLimiter::Clock::now())) {
    VLOG_INFO(kConnectionsLogTarget, "Rate limit exceeded for entity {}", entity);
    report_connection_error(ctx.world, entity, kMessageCountExceeded);
    kick_for(ctx, entity, kMessageCountExceeded);
    return false;
  }
  const auto n = static_cast<std::int64_t>(frame.size());
  add_to_chart(ctx.player_chart ? &ctx.player_chart->chart : nullptr,
               address_debug_text(network.connection->address), n);
  if (frame.size() > kMaxFrameBytes) {
    report_connection_error(ctx.world, entity, kMessageSizeExceeded);
    kick_for(ctx, entity, kMessageSizeExceeded);
    return true;
  }
  protos::AnyMessage message = ctx.codec.decode_message(frame);
  if (message.empty()) {
    kick_for(ctx, entity, kCanNotDecodeMessage);
    return true;
  }
  const std::string_view type_name = protos::message_type_name(message.type);
  add_to_chart(ctx.sizes_chart ? &ctx.sizes_chart->chart : nullptr, type_name, n);
  add_to_chart(ctx.counts_chart ? &ctx.counts_chart->chart : nullptr, type_name, 1);
  network.received.push_back(std::move(message));
  return true;
}

void close_received(InboundContext& ctx, ecs::Entity entity, NetworkComponent& network, const std::string& reason) {
  VLOG_TRACE(kConnectionsLogTarget, "Disconnection from channel received!");
  const auto* type = ctx.world.get<entities::EntityTypeComponent>(entity);
  const bool player = type != nullptr && type->kind == entities::EntityType::Player;
  if (network.session && player) {
    // The player stays in the world for its reconnection time: it stops
    // instead of walking on with its last input.
    if (auto* input = ctx.world.get_mut<character::InputComponent>(entity)) {
      input->move = {0.0f, 0.0f};
      input->primary_action = false;
    }
    if (const auto* name = ctx.world.get<teams::NameComponent>(entity)) {
      VLOG_INFO(kConnectionsLogTarget, "[USER][DISCONNECT][DELAY:20] User with nickname {} disconnected with reason: {}.",
                loggable_text(name->name.value), loggable_text(reason));
    }
  }
  schedule_disconnect(ctx.world, entity, network, true);
}

void drain_connection(InboundContext& ctx, ecs::Entity entity, NetworkComponent& network) {
  for (;;) {
    auto next = network.connection->inbound.try_recv();
    if (next.status == async::RecvStatus::Empty) return;
    if (next.status == async::RecvStatus::Closed || next.item->kind == InboundEvent::Kind::Broken) {
      VLOG_WARN(kConnectionsLogTarget, "Broken client connection, addr: {}", address_debug_text(network.connection->address));
      network.connection.reset();
      // A transport that ends without a close still ends the client: its
      // quit is scheduled as a close would (a close seen before keeps its
      // countdown).
      schedule_disconnect(ctx.world, entity, network, false);
      return;
    }
    InboundEvent& event = *next.item;
    switch (event.kind) {
      case InboundEvent::Kind::Data:
        if (!take_frame(ctx, entity, network, event.data)) return;
        break;
      case InboundEvent::Kind::Error:
        report_connection_error(ctx.world, entity, event.text);
        break;
      case InboundEvent::Kind::Close:
        close_received(ctx, entity, network, event.text);
        break;
      case InboundEvent::Kind::Broken:
        break;  // handled above
    }
  }
}

}  // namespace

RateLimitStats NetworkConnectionsSystem::inbound_pass(ecs::World& world) {
  InboundContext ctx{world,
                     world.fetch<NetworkCodec>().codec,
                     world.fetch_mut<ecs::EventChannel<KickEvent>>(),
                     world.try_fetch<core::gameworld::NetworkPlayerChart>(),
                     world.try_fetch<core::gameworld::NetworkSizesChart>(),
                     world.try_fetch<core::gameworld::NetworkCountsChart>()};
  const double now = world.fetch<core::gameworld::Time>().total;
  RateLimitStats totals;
  ecs::join(world.entities(), world.write<NetworkComponent>()).each([&](ecs::Entity entity, NetworkComponent& network) {
    totals += take_request_counts(network.request_limits, now);
    network.received.clear();
    if (network.connection) drain_connection(ctx, entity, network);
    // A kicked client's messages never reach the systems.
    if (network.retired) network.received.clear();
  });
  return totals;
}

}  // namespace velmoran::modules::network
