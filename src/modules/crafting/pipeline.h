#pragma once
// The shape the four request pipelines (build, craft, shop, repair) share.
//
// A player's requests wait in a list of one of its components. The input stage
// of a pipeline fills the list from the client's messages; then each check is
// a row (dispatcher name, rule, reason) and runs as a system of its own: every
// request that its rule refuses is answered at once with `flag` false and the
// row's reason and leaves the list, in the order the requests came. The final
// system answers and carries out what is left. All of it runs within one
// tick, so each answer is queued in the tick its request was taken.
//
// A pipeline is a type with:
//   Holder                      the component holding the pending list
//   Request                     its element
//   View                        what the rules look at, made from the world for
//                               one run; `start(player, holder)` before each player's list
//   static pending(Holder&)     the list
//   static answer(Request, flag, reason)   the answer message
//   kChecks                     the rows, in schedule order
//   Reads / Writes              the access of its check systems
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/join.h"
#include "core/ecs/system.h"
#include "core/ecs/try_read.h"
#include "core/ecs/world.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/components.h"

namespace velmoran::modules::crafting::pipeline {

// One check: the system that runs it, the rule a request must pass, the reason
// a refusal carries, and an optional note of each refusal.
template <class View, class Request>
struct CheckRow {
  std::string_view name;
  std::string_view timer_name;
  bool (*passes)(View& view, ecs::Entity player, const Request& request);
  std::uint32_t reason;
  void (*refused)(View& view, ecs::Entity player, const Request& request) = nullptr;
};

// Runs one row over one player's pending list.
template <class Pipeline>
void apply_row(const CheckRow<typename Pipeline::View, typename Pipeline::Request>& row, typename Pipeline::View& view,
               ecs::Entity player, std::vector<typename Pipeline::Request>& pending,
               network::NetworkComponent* network) {
  std::erase_if(pending, [&](const typename Pipeline::Request& request) {
    if (row.passes(view, player, request)) return false;
    if (row.refused != nullptr) row.refused(view, player, request);
    if (network != nullptr) network::queue_message(*network, Pipeline::answer(request, false, row.reason));
    return true;
  });
}

// Runs one row over every player with something pending.
template <class Pipeline>
void run_row(ecs::World& world, const CheckRow<typename Pipeline::View, typename Pipeline::Request>& row) {
  auto& holders = world.write<typename Pipeline::Holder>();
  // Requests wait on their holders only: with none, the view is not even built.
  if (holders.size() == 0) return;
  typename Pipeline::View view(world);
  auto& networks = world.write<network::NetworkComponent>();
  ecs::join(world.entities(), holders, ecs::maybe(networks))
      .each([&](ecs::Entity player, typename Pipeline::Holder& holder, network::NetworkComponent* network) {
        auto& pending = Pipeline::pending(holder);
        if (pending.empty()) return;
        view.start(player, holder);
        apply_row<Pipeline>(row, view, player, pending, network);
      });
}

// The check system of row I of a pipeline.
template <class Pipeline, std::size_t I>
class CheckSystem {
 public:
  static constexpr const auto& row = Pipeline::kChecks[I];
  static constexpr std::string_view name = row.name;
  static constexpr std::string_view timer_name = row.timer_name;
  using Reads = typename Pipeline::Reads;
  using Writes = typename Pipeline::Writes;
  using RunsIfAny = ecs::Types<typename Pipeline::Holder>;

  void run(ecs::World& world) {
    core::gameworld::timed_run(world, timer_name, [&] { run_row<Pipeline>(world, row); });
  }
};

// Registers the check system of every row of the pipeline.
template <class Pipeline>
void register_checks(core::gameworld::SystemRegistry& registry) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (core::gameworld::register_system<CheckSystem<Pipeline, I>>(registry), ...);
  }(std::make_index_sequence<Pipeline::kChecks.size()>{});
}

// Runs every row in order, as the schedule does: for tests and benchmarks
// that drive a pipeline without the dispatcher.
template <class Pipeline>
void run_all_checks(ecs::World& world) {
  for (const auto& row : Pipeline::kChecks) run_row<Pipeline>(world, row);
}

}  // namespace velmoran::modules::crafting::pipeline
