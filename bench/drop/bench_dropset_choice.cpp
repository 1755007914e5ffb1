// Choosing the drop sets of one death on one core, by the allowance to spend:
// three sets of one cost (a common log set, a rarer rock set, a sword set
// chosen at most twice), from an allowance of 1 (a plain death) to the
// hundredfold of an "increased drop" event at its highest factor and far
// beyond. The work should not grow with the allowance.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "modules/dropset/choosing.h"
#include "utils/random.h"

namespace {

using namespace velmoran;
namespace dropset = modules::dropset;
namespace inventory = modules::inventory;

inventory::ItemStack stack_of(inventory::ItemType kind, std::uint64_t count, std::uint64_t stack_limit) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = stack_limit;
  return inventory::make_item_stack(info, count);
}

std::vector<dropset::DropSet> sets() {
  std::vector<dropset::DropSet> out(3);
  out[0].chance = 70;
  out[0].items.push_back(stack_of(inventory::item::Log, 4, 20));
  out[1].chance = 25;
  out[1].items.push_back(stack_of(inventory::item::Rock, 2, 20));
  out[2].chance = 5;
  out[2].limit = 2;
  out[2].items.push_back(stack_of(inventory::item::Sword, 1, 1));
  for (std::size_t i = 0; i < out.size(); ++i) out[i].id = i;
  return out;
}

void BM_ChooseDropSets(benchmark::State& state) {
  const std::vector<dropset::DropSet> list = sets();
  const std::int64_t allowance = state.range(0);
  random::seed_thread_generator(1);
  const auto any = [](const dropset::DropSetType&) { return true; };
  for (auto _ : state) benchmark::DoNotOptimize(dropset::choose_drop_sets(list, allowance, 0, any));
}
BENCHMARK(BM_ChooseDropSets)->Arg(1)->Arg(3)->Arg(100)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kNanosecond);

}  // namespace
