// The web command queue: what one run of the web command system leaves in
// it, and how the systems after it in the tick see each post once.
#include "modules/webcommands/systems/webcommands.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/server_settings.h"
#include "core/ecs/world.h"
#include "modules/network/components.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/systems/server_state.h"
#include "modules/serverstate/components.h"
#include "modules/webcommands/components.h"

namespace velmoran::modules::webcommands {
namespace webcommands_cases {

namespace wc = core::web_command;

struct CommandWorld {
  ecs::World world;
  WebCommandsSystem system;
  async::Sender<wc::WebCommand> posts;

  explicit CommandWorld(bool with_channel = true) {
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(wc::WebCommandQueue{});
    if (with_channel) {
      auto channel = async::unbounded_channel<wc::WebCommand>();
      posts = std::move(channel.sender);
      world.insert_resource(WebCommandChannel{std::move(channel.receiver)});
    }
    system.setup(world);
  }

  // The commands of the queue as "kind:text" for comparison.
  std::vector<std::string> queued() const {
    std::vector<std::string> out;
    for (const wc::WebCommand& command : world.fetch<wc::WebCommandQueue>().commands) {
      if (const auto* c = std::get_if<wc::Cheat>(&command)) out.push_back("cheat:" + c->command);
      if (const auto* s = std::get_if<wc::ServerStatus>(&command)) out.push_back("status:" + s->status.value_or("-"));
      if (const auto* r = std::get_if<wc::RequestReboot>(&command)) out.push_back("reboot:" + r->secret);
    }
    return out;
  }
};

using Texts = std::vector<std::string>;

TEST(WebCommandsSystem, EachRunHoldsExactlyThePostsSinceTheRunBefore) {
  CommandWorld f;
  f.system.run(f.world);
  EXPECT_EQ(f.queued(), Texts{});

  (void)f.posts.send(wc::Cheat{"kick_all", "k"});
  (void)f.posts.send(wc::Cheat{"ban bob 10", "k"});
  (void)f.posts.send(wc::RequestReboot{"k"});
  f.system.run(f.world);
  EXPECT_EQ(f.queued(), (Texts{"cheat:kick_all", "cheat:ban bob 10", "reboot:k"}));
  EXPECT_TRUE(f.world.fetch<core::gameworld::PerfStatistics>().records.contains("WebCommandsSystem"));

  (void)f.posts.send(wc::ServerStatus{std::nullopt, "k"});
  f.system.run(f.world);
  EXPECT_EQ(f.queued(), Texts{"status:-"});

  f.system.run(f.world);
  EXPECT_EQ(f.queued(), Texts{}) << "a tick without posts leaves the queue empty";

  // With every sender gone the queue stays empty, run after run.
  (void)f.posts.send(wc::Cheat{"last", "k"});
  f.posts.reset();
  f.system.run(f.world);
  EXPECT_EQ(f.queued(), Texts{"cheat:last"});
  f.system.run(f.world);
  EXPECT_EQ(f.queued(), Texts{});
}

TEST(WebCommandsSystem, WithoutAChannelTheQueueStaysEmpty) {
  CommandWorld f(/*with_channel=*/false);
  f.world.fetch_mut<wc::WebCommandQueue>().commands.push_back(wc::RequestReboot{"stale"});
  f.system.run(f.world);
  EXPECT_EQ(f.queued(), Texts{});
}

TEST(WebCommandsSystem, AReaderLaterInTheTickSeesAPostOnce) {
  CommandWorld f;
  f.world.insert_resource(SecretAuthKey{"k"});
  f.world.insert_resource(serverstate::ServerStateResource{});
  f.world.insert_resource(network::NetworkBroadcastQueue{});
  network::ServerStateSystem server_state;

  auto tick = [&] {
    f.world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    f.system.run(f.world);
    server_state.run(f.world);
    Texts sent;
    for (const auto& item : f.world.fetch<network::NetworkBroadcastQueue>().items) {
      const auto* message = std::get_if<network::AnyMessage>(&item.payload);
      if (message != nullptr && message->as<protos::ServerState>()) {
        sent.push_back(message->as<protos::ServerState>()->message);
      }
    }
    return sent;
  };
  (void)f.posts.send(wc::ServerStatus{"Back at noon", "k"});
  EXPECT_EQ(tick(), Texts{"Back at noon"});
  EXPECT_EQ(tick(), Texts{}) << "seen in one tick only";
  (void)f.posts.send(wc::ServerStatus{"hijack", "wrong"});
  EXPECT_EQ(tick(), Texts{});
  EXPECT_EQ(f.world.fetch<serverstate::ServerStateResource>().state, std::optional<std::string>("Back at noon"));
}

}  // namespace webcommands_cases
}  // namespace velmoran::modules::webcommands
