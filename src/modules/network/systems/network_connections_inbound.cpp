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
  const charter::ChartHandle* player_chart;  // each null unless the chart is live
  const charter::ChartHandle* sizes_chart;
  const charter::ChartHandle* counts_chart;
  InboundTallies& tallies;
};

template <class Chart>
const charter::ChartHandle* live_chart(const Chart* chart) {
  return chart != nullptr && chart->chart ? &chart->chart : nullptr;
}

// The pass adds up what it reads and hands the charts their sums: one
// addition per client (its bytes) and per message type (bytes and count)
// rather than three per frame, each of which builds and hashes its key under
// the chart's lock. The charts end with the totals the frame-by-frame
// additions gave, their keys first added in the same order.
void count_client_frame(InboundContext& ctx, std::int64_t n) {
  ctx.tallies.client_frames = true;
  ctx.tallies.client_bytes += n;
}

void count_decoded_frame(InboundContext& ctx, protos::MessageType type, std::int64_t n) {
  auto& entry = ctx.tallies.types[static_cast<std::size_t>(type)];
  if (entry.count == 0) ctx.tallies.order.push_back(type);
  entry.bytes += n;
  ++entry.count;
}

void chart_client(InboundContext& ctx, const NetworkComponent& network) {
  if (!ctx.tallies.client_frames) return;
  if (ctx.player_chart && network.connection) {
    charter::charter_add(*ctx.player_chart, address_debug_text(*network.connection), ctx.tallies.client_bytes);
  }
  ctx.tallies.client_frames = false;
  ctx.tallies.client_bytes = 0;
}

void chart_types(InboundContext& ctx) {
  for (const protos::MessageType type : ctx.tallies.order) {
    auto& entry = ctx.tallies.types[static_cast<std::size_t>(type)];
    const std::string_view type_name = protos::message_type_name(type);
    if (ctx.sizes_chart) charter::charter_add(*ctx.sizes_chart, type_name, entry.bytes);
    if (ctx.counts_chart) charter::charter_add(*ctx.counts_chart, type_name, entry.count);
    entry = {};
  }
  ctx.tallies.order.clear();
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
  count_client_frame(ctx, n);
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
  count_decoded_frame(ctx, message.type, n);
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
      VLOG_WARN(kConnectionsLogTarget, "Broken client connection, addr: {}", address_debug_text(*network.connection));
      chart_client(ctx, network);  // while its address is known
      network.connection.reset();
      // A transport that ends without a close still ends the client: its
      // quit is scheduled as a close would (a close seen before keeps its
      // countdown).
      schedule_disconnect(ctx.world, entity, network, false);
      return;
    }
    InboundEvent& event = *next.item;
    switch (event.kind) {
      case InboundEvent::Kind::Data: {
        const bool more = take_frame(ctx, entity, network, event.data);
        // Its buffer goes back to the transport for a later frame.
        network.connection->inbound.give_back(std::move(event));
        if (!more) return;
        break;
      }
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
  // Without clients there is nothing to read, count or chart.
  if (world.write<NetworkComponent>().size() == 0) return {};
  InboundContext ctx{world,
                     world.fetch<NetworkCodec>().codec,
                     world.fetch_mut<ecs::EventChannel<KickEvent>>(),
                     live_chart(world.try_fetch<core::gameworld::NetworkPlayerChart>()),
                     live_chart(world.try_fetch<core::gameworld::NetworkSizesChart>()),
                     live_chart(world.try_fetch<core::gameworld::NetworkCountsChart>()),
                     tallies_};
  const double now = world.fetch<core::gameworld::Time>().total;
  RateLimitStats totals;
  ecs::join(world.entities(), world.write<NetworkComponent>()).each([&](ecs::Entity entity, NetworkComponent& network) {
    totals += take_request_counts(network.request_limits, now);
    network.received.clear();
    if (network.connection) drain_connection(ctx, entity, network);
    chart_client(ctx, network);
    // A kicked client's messages never reach the systems.
    if (network.retired) network.received.clear();
  });
  chart_types(ctx);
  return totals;
}

}  // namespace velmoran::modules::network
