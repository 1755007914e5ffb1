// The damage chain as the game's dispatcher runs it: the real schedule with
// every member the modules register, and recording stand-ins for members not
// built yet (declaring the access their place in the chain gives them). Each
// run records when every member started and ended; the members must run in
// the chain's order, one at a time wherever one of two writes the damage
// list, in a sequential and in a parallel dispatch. `sacrifices` uses no
// damage list (it drains its targets' health directly): it must follow
// `traps`, whose holds it records, and end before `sacrifices_filter`, which
// reads them, and before `damage_receive`, which writes health too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/dispatcher.h"
#include "core/ecs/system.h"
#include "core/gameworld/create_dispatcher.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/schedule.h"
#include "core/gameworld/system_registry.h"
#include "modules/damage/damage_event.h"
#include "modules/spatial/resources.h"
#include "server/world_modules.h"

namespace velmoran::server {
namespace {

using core::gameworld::SystemRegistry;

// The chain in run order; "anticheat" and the suspect-build check share one
// place. `reads` marks the members that only read the damage list, `apart`
// the one that does not use it.
struct Member {
  std::string_view name;
  bool reads = false;
  bool apart = false;
};
const Member kChain[] = {
    {"damage_filter_child"},
    {"experience_damage_filter"},
    {"skill_damage_filter"},
    {"buff_damage_filter"},
    {"explosions"},
    {"tag_damage_filter_system"},
    {"bullet_redirect"},
    {"mirror_damage_filter"},
    {"traps"},
    {"sacrifices", false, true},
    {"flammable", true},
    {"light_damage"},
    {"critical"},
    {"hatfilter"},
    {"illusionhatsystem"},
    {"shield_filter"},
    {"sacrifices_filter"},
    {"spider_shield", true},
    {"ice_shield", true},
    {"anticheat"},
    {"AnticheatSuspectBuildRequestsSystem"},
    {"gamemode_damage_filter"},
    {"damage_receive"},
};

struct Span {
  std::string name;
  int start = 0;
  int end = 0;
};

struct Recorder {
  std::mutex mutex;
  std::atomic<int> clock{0};
  std::vector<Span> spans;

  int begin(std::string_view name) {
    const int start = ++clock;
    std::lock_guard lock(mutex);
    spans.push_back({std::string(name), start, 0});
    return static_cast<int>(spans.size()) - 1;
  }
  void finish(int index) {
    const int end = ++clock;
    std::lock_guard lock(mutex);
    spans[static_cast<std::size_t>(index)].end = end;
  }
};

// A built member, run inside a record of its start and end.
class RecordingBox final : public ecs::SystemBox {
 public:
  RecordingBox(std::unique_ptr<ecs::SystemBox> inner, Recorder& recorder)
      : inner_(std::move(inner)), recorder_(recorder) {}
  std::string_view name() const override { return inner_->name(); }
  const ecs::SystemAccess& access() const override { return inner_->access(); }
  void setup(ecs::World& world) override { inner_->setup(world); }
  void run(ecs::World& world) override {
    const int span = recorder_.begin(name());
    inner_->run(world);
    recorder_.finish(span);
  }
  void dispose(ecs::World& world) override { inner_->dispose(world); }

 private:
  std::unique_ptr<ecs::SystemBox> inner_;
  Recorder& recorder_;
};

// The access of a member that is not built yet.
struct ListReader {
  static constexpr std::string_view name = "list_reader";
  using Reads = ecs::Types<modules::damage::DamageEvents>;
  using Writes = ecs::Types<>;
  void run(ecs::World&) {}
};
struct ListWriter {
  static constexpr std::string_view name = "list_writer";
  using Reads = ecs::Types<>;
  using Writes = ecs::Types<modules::damage::DamageEvents>;
  void run(ecs::World&) {}
};

class StandInBox final : public ecs::SystemBox {
 public:
  StandInBox(std::string_view name, bool reads, Recorder& recorder)
      : name_(name), access_(reads ? ecs::access_of<ListReader>() : ecs::access_of<ListWriter>()),
        recorder_(recorder) {}
  std::string_view name() const override { return name_; }
  const ecs::SystemAccess& access() const override { return access_; }
  void setup(ecs::World&) override {}
  void run(ecs::World&) override { recorder_.finish(recorder_.begin(name_)); }
  void dispose(ecs::World&) override {}

 private:
  std::string_view name_;
  ecs::SystemAccess access_;
  Recorder& recorder_;
};

struct Chain {
  Recorder recorder;
  ecs::World world;
  ecs::Dispatcher dispatcher;
  std::vector<std::string_view> built;
  std::vector<std::string_view> stand_ins;

  explicit Chain(std::size_t worker_threads) {
    SystemRegistry all;
    register_module_systems(all);
    SystemRegistry chain;
    for (const Member& member : kChain) {
      const core::gameworld::ScheduleRow* row = core::gameworld::find_schedule_row(member.name);
      EXPECT_NE(row, nullptr) << member.name;
      if (row == nullptr) continue;
      if (const SystemRegistry::Factory* real = all.find(member.name)) {
        built.push_back(member.name);
        chain.add(member.name, row->timer_name, [this, real = *real](const Config& config) {
          return std::unique_ptr<ecs::SystemBox>(std::make_unique<RecordingBox>(real(config), recorder));
        });
      } else {
        stand_ins.push_back(member.name);
        chain.add(member.name, row->timer_name, [this, member](const Config&) {
          return std::unique_ptr<ecs::SystemBox>(std::make_unique<StandInBox>(member.name, member.reads, recorder));
        });
      }
    }
    // The settings every dispatcher needs; the members read none of their own
    // beyond tuning values, which count as 0 here.
    const Config config = Config::from_json_text(R"({"viewport": {"width_limit": 60, "height_limit": 40},
                                                     "server": {"auth_url": "http://auth"}})")
                              .value();
    auto made = core::gameworld::create_dispatcher(config, chain, core::gameworld::system_schedule(), worker_threads);
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error());
    if (made) dispatcher = std::move(made->dispatcher);
    // A member with nothing to do in this empty world is passed over; where
    // it would have run is recorded all the same, so the order shows.
    dispatcher.on_skip([this](std::size_t position, ecs::World&) {
      recorder.finish(recorder.begin(dispatcher.system_name(position)));
    });
    // The world's resources without a default, as the world set-up makes them.
    world.insert_resource(modules::spatial::make_game_spatial_hash());
    dispatcher.setup(world);
  }

  std::vector<Span> run(bool parallel) {
    recorder.spans.clear();
    dispatcher.run(world, parallel);
    return recorder.spans;
  }
};

const Span* span_of(const std::vector<Span>& spans, std::string_view name) {
  const auto it = std::find_if(spans.begin(), spans.end(), [&](const Span& s) { return s.name == name; });
  return it == spans.end() ? nullptr : &*it;
}

TEST(DamageChainOrder, MembersRunInChainOrderSequentialAndParallel) {
  for (const bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "sequential");
    Chain chain(parallel ? 4 : 0);
    // Every member exists, built or stood in for, and the known built ones are real.
    EXPECT_EQ(chain.built.size() + chain.stand_ins.size(), std::size(kChain));
    for (std::string_view name : {"damage_filter_child", "sacrifices", "light_damage", "sacrifices_filter",
                                  "gamemode_damage_filter", "damage_receive"}) {
      EXPECT_NE(std::find(chain.built.begin(), chain.built.end(), name), chain.built.end()) << name;
    }
    for (int tick = 0; tick < 20; ++tick) {
      const std::vector<Span> spans = chain.run(parallel);
      ASSERT_EQ(spans.size(), std::size(kChain));
      std::vector<const Span*> ordered;
      for (const Member& member : kChain) {
        const Span* span = span_of(spans, member.name);
        ASSERT_NE(span, nullptr) << member.name;
        ordered.push_back(span);
      }
      if (!parallel) {
        for (std::size_t i = 0; i < ordered.size(); ++i) EXPECT_EQ(spans[i].name, kChain[i].name) << i;
        continue;
      }
      // One at a time wherever one of two writes the list; the suspect-build
      // check uses no damage list and only has to follow the trapping shields.
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
          if (kChain[i].apart || kChain[j].apart) continue;
          const bool both_read = kChain[i].reads && kChain[j].reads;
          constexpr std::string_view kSuspect = "AnticheatSuspectBuildRequestsSystem";
          if (both_read || kChain[i].name == kSuspect) continue;
          if (kChain[j].name == kSuspect && kChain[i].name != "spider_shield" && kChain[i].name != "ice_shield") {
            continue;
          }
          EXPECT_LT(ordered[i]->end, ordered[j]->start) << kChain[i].name << " before " << kChain[j].name;
        }
      }
      const Span* sacrifices = span_of(spans, "sacrifices");
      EXPECT_LT(span_of(spans, "traps")->end, sacrifices->start);
      EXPECT_LT(sacrifices->end, span_of(spans, "sacrifices_filter")->start);
      EXPECT_LT(sacrifices->end, span_of(spans, "damage_receive")->start);
    }
  }
}

}  // namespace
}  // namespace velmoran::server
