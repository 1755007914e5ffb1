#include "modules/metricset/systems/metricset.h"

#include <mutex>

#include "core/gameworld/system_registry.h"
#include "utils/allocation_count.h"

namespace velmoran::modules::metricset {
namespace {

template <class E>
void register_once(ecs::World& world, ecs::ReaderId& reader) {
  if (!reader.valid()) reader = world.fetch_mut<ecs::EventChannel<E>>().register_reader();
}

// The events the reader has not seen yet; its cursor moves past them.
template <class E>
std::uint64_t take_count(ecs::World& world, ecs::ReaderId reader) {
  return world.fetch<ecs::EventChannel<E>>().read(reader).size();
}

}  // namespace

void MetricSetSystem::run(ecs::World& world) {
  thread_local core::gameworld::TimingRecords::Hint hint;
  const auto timer = core::gameworld::start_system_timer(timer_name);
  register_once<authentication::AuthorizedEvent>(world, auth_reader_);
  register_once<accounts::PubSubIncomingEvent>(world, pubsub_incoming_reader_);
  register_once<accounts::PubSubOutcomingEvent>(world, pubsub_outcoming_reader_);
  register_once<network::ConnectedEvent>(world, connected_reader_);
  register_once<network::DisconnectedEvent>(world, disconnected_reader_);

  const MetricSetHandle& handle = world.fetch<SharedMetricSet>().handle;
  const auto& server_info = world.fetch<network::SharedServerInfo>().info;
  const TickLoads loads = tick_loads(world.fetch<core::gameworld::Health>().ticks_ms);

  // The readers move on whether or not there is a set to add to, so a count
  // never holds events from before the set was there.
  const std::uint64_t auth = take_count<authentication::AuthorizedEvent>(world, auth_reader_);
  const std::uint64_t incoming = take_count<accounts::PubSubIncomingEvent>(world, pubsub_incoming_reader_);
  const std::uint64_t outcoming = take_count<accounts::PubSubOutcomingEvent>(world, pubsub_outcoming_reader_);
  const std::uint64_t connected = take_count<network::ConnectedEvent>(world, connected_reader_);
  const std::uint64_t disconnected = take_count<network::DisconnectedEvent>(world, disconnected_reader_);
  if (!handle) {
    core::gameworld::record_timed_run(world, timer_name, timer.start, hint);
    return;
  }

  std::lock_guard lock(handle->mutex);
  MetricSet& set = handle->set;
  set.client_count = server_info ? count_or_zero(server_info->client_count.load()) : 0;
  set.players_count = server_info ? count_or_zero(server_info->player_count.load()) : 0;
  set.load_avg = loads.avg;
  set.load_max = loads.max;
  set.load_min = loads.min;
  set.auth_events += auth;
  set.pubsub_incoming_events += incoming;
  set.pubsub_outcoming_events += outcoming;
  set.connection_events += connected;
  set.disconnection_events += disconnected;
  set.allocations = utils::allocations_since_start();
  core::gameworld::record_timed_run(world, timer_name, timer.start, hint);
}

}  // namespace velmoran::modules::metricset
