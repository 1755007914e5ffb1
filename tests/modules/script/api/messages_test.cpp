// Script-to-script messages and chat lines, called from scripts: what a
// message carries and when it runs, the receivers that get nothing, and the
// chat line's broadcast entry.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../../network/send/send_fixture.h"
#include "api_test_world.h"
#include "core/scripts/calls.h"
#include "modules/guid/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"
#include "modules/script/components.h"

namespace velmoran::modules::script::messages_test_cases {

using api_test_world::ApiWorld;
using core::scripts::ScriptId;
using core::scripts::ScriptMessage;

// A script world with what messages and chat need: script and id components, the guid table and
// the broadcast queue. Sending only fills a queue, and no handler runs until a test calls `pass`.
struct MessageWorld : ApiWorld {
  core::scripts::ScriptCalls calls{cell};

  MessageWorld() {
    ecs().register_component<ScriptComponent>();
    ecs().register_component<id::IdComponent>();
    ecs().insert_resource(guid::GUIDTable{});
    ecs().insert_resource(network::NetworkBroadcastQueue{});
  }

  // The live queue, not a copy: tests read what was sent and also fill it by hand.
  std::vector<ScriptMessage>& queued() { return ecs().fetch_mut<core::scripts::ImmediateScriptCalls>().messages; }

  // The queued-call pass of one tick.
  void pass() {
    {
      // The guard covers only the taking of calls and is released before they run. Handlers work
      // on the same world themselves, as `echo` does when it sends another message.
      std::lock_guard guard(world->lock);
      calls.take_due_calls(ecs(), 0.0);
    }
    // Runs just the calls taken above. What a handler sends meanwhile lands in the queue and waits
    // for the next `pass`.
    calls.run_taken_calls();
  }

  // What the script ID has noted with `got`, in debug form, since the last look.
  std::vector<std::string> received(ScriptId id) {
    // `at` throws for an id without state, so `id` must come from a script that was set up with
    // `scripted`.
    rhai::Map& state = context().states.at(id).map_mut();
    std::vector<std::string> out;
    // No "got" entry means that no handler has noted anything yet, and the result is then empty.
    if (auto it = state.find("got"); it != state.end()) {
      for (const rhai::Value& v : it->second.as_array()) out.push_back(v.as_string());
    }
    // Emptied after reading, so the next call returns only what was noted in between.
    state["got"] = rhai::Value(rhai::Array{});
    return out;
  }
};

// `note` reads the list, appends and stores it back in `this`, where `received` finds it. `echo`
// notes its value first and then sends value + 1 to its own entity, which gives a test a message
// sent from within a pass.
constexpr const char* kReceiver = R"(
  fn note(what) { let l = this.got ?? []; l.push(what); this.got = l; }
  fn got(value) { this.note(`got ${value}`); }
  fn echo(value) { this.note(`echo ${value}`); this.engine.send_message(this.entity, "got", value + 1); }
)";

// The sending script runs with `this.entity` = the receiver.
TEST(SendMessage, QueuesOneCallWithTheValueInOrderAndItRunsInTheNextPass) {
  MessageWorld w;
  const auto [receiver, id] = w.scripted(kReceiver);
  // The first two calls use method style and the third passes the engine as the first argument.
  // Both styles must queue the same kind of call.
  EXPECT_EQ(w.value(R"(
    this.engine.send_message(this.entity, "got", #{a: 1, b: "two", c: [3]});
    this.engine.send_message(this.entity, "got", 2);
    send_message(this.engine, this.entity, "echo", 10);
  )", receiver), "()");
  // Three messages waiting and nothing run so far: the queue holds the function name, the
  // receiver's script id and the value as a single argument.
  ASSERT_EQ(w.queued().size(), 3u);
  EXPECT_EQ(w.queued()[0].function, "got");
  EXPECT_EQ(w.queued()[0].script_id, id);
  ASSERT_EQ(w.queued()[0].args.size(), 1u);
  EXPECT_EQ(w.debug(w.queued()[0].args[0]), "#{\"a\": 1, \"b\": \"two\", \"c\": [3]}");

  // In the order sent; the echo to its own entity waits for the next pass.
  w.pass();
  EXPECT_EQ(w.received(id), (std::vector<std::string>{"got #{\"a\": 1, \"b\": \"two\", \"c\": [3]}", "got 2", "echo 10"}));
  // This is the message `echo` sent while the pass was running. It was not run in that pass, so a
  // script that answers itself cannot keep one pass going forever.
  ASSERT_EQ(w.queued().size(), 1u);
  w.pass();
  EXPECT_EQ(w.received(id), (std::vector<std::string>{"got 11"}));
  EXPECT_TRUE(w.queued().empty());
}

TEST(SendMessage, ReceiversWithoutAScriptIdAndUnknownGuidsGetNothing) {
  MessageWorld w;
  ecs::World& ecs = w.ecs();
  const auto [receiver, id] = w.scripted(kReceiver);
  const ecs::Entity plain = ecs.create_entity();
  const ecs::Entity uncompiled = ecs.create_entity();
  // Has script text but no id, so there is nothing a queued message could be addressed to.
  ecs.insert(uncompiled, ScriptComponent{std::nullopt, kReceiver});
  const ecs::Entity deleted = ecs.create_entity();
  // Given a valid script id on purpose, so that only the deletion below can be the reason it gets
  // nothing.
  ecs.insert(deleted, ScriptComponent{id, kReceiver});
  // A reference into the world's table. The entry for "gone" outlives its entity, which is how a
  // guid can lead to a deleted one.
  auto& guids = ecs.fetch_mut<guid::GUIDTable>().entities;
  guids["gone"] = deleted;
  guids["plain"] = plain;
  ecs.delete_entity(deleted);
  ecs.maintain();

  struct Case {
    const char* name;
    ecs::Entity self;
    const char* body;
  } cases[] = {
      {"no script", plain, "this.engine.send_message(this.entity, \"got\", 1)"},
      {"script without an id", uncompiled, "this.engine.send_message(this.entity, \"got\", 1)"},
      {"deleted entity", deleted, "this.engine.send_message(this.entity, \"got\", 1)"},
      {"unknown guid", plain, "this.engine.send_message_by_guid(\"door\", \"got\", 1)"},
      {"guid of other case", plain, "this.engine.send_message_by_guid(\"DOOR\", \"got\", 1)"},
      {"guid of a deleted entity", plain, "this.engine.send_message_by_guid(\"gone\", \"got\", 1)"},
      {"guid of an entity without a script", plain, "this.engine.send_message_by_guid(\"plain\", \"got\", 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A receiver that cannot be reached is not an error: the sending script gets "()" and carries
    // on.
    EXPECT_EQ(w.value(c.body, c.self), "()");
    EXPECT_TRUE(w.queued().empty());
  }

  // Once the guid table holds the guid, the same call queues the message.
  guids["door"] = receiver;
  // Runs without an entity, as the guid alone picks the receiver. The array travels as one
  // argument, so `got` sees [1, 2] and not two values.
  EXPECT_EQ(w.value("this.engine.send_message_by_guid(\"door\", \"got\", [1, 2])"), "()");
  ASSERT_EQ(w.queued().size(), 1u);
  EXPECT_EQ(w.queued()[0].script_id, id);
  w.pass();
  EXPECT_EQ(w.received(id), (std::vector<std::string>{"got [1, 2]"}));
}

// A handler that sends two messages on each call would double the queue
// every pass: at 100,000 waiting calls a script's message fails the script.
TEST(SendMessage, AFullQueueFailsTheScriptThatSends) {
  MessageWorld w;
  const auto [receiver, id] = w.scripted(kReceiver);
  // One entry short of the limit: with 100,000 allowed, 99,999 are waiting, the first message
  // below takes the last place and the second is refused. No pass follows, so the filler entries
  // are never run.
  w.queued().resize(core::scripts::ImmediateScriptCalls::kMaxScriptEntries - 1, ScriptMessage{"got", {}, id});
  EXPECT_EQ(w.value("this.engine.send_message(this.entity, \"got\", 1)", receiver), "()");
  // `run` hands back the error for inspection, which is needed here because the call is expected
  // to fail.
  const auto refused = w.run("this.engine.send_message(this.entity, \"got\", 2)", receiver);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error.text().find("Too many script messages are waiting"), std::string::npos)
      << refused.error.text();
  // The refused message was not appended, and the earlier ones are still waiting.
  EXPECT_EQ(w.queued().size(), core::scripts::ImmediateScriptCalls::kMaxScriptEntries);
}

TEST(BroadcastChatMessage, QueuesTheWholeLineForTheSpeakersViewersOnlyWhenItHasAnId) {
  MessageWorld w;
  ecs::World& ecs = w.ecs();
  const ecs::Entity speaker = ecs.create_entity();
  ecs.insert(speaker, id::IdComponent{4711});
  const ecs::Entity nameless = ecs.create_entity();
  const ecs::Entity dead = ecs.create_entity();
  // Has an id like the first speaker, so its line can only be refused because the entity is gone.
  ecs.insert(dead, id::IdComponent{12});
  ecs.delete_entity(dead);
  ecs.maintain();

  std::string line;
  // The ten one-digit numbers give 8 characters each and the other fifty 9, so the loop alone
  // makes 80 + 450 = 530, enough for the length check below.
  for (int i = 0; i < 60; ++i) line += "word " + std::to_string(i) + ", ";  // several hundred characters
  line += "<b>\"ünïcödé\"</b>";
  ASSERT_GT(line.size(), 500u);
  // Handed over as a global, so that the quotes and markup in the line need no escaping in script
  // source.
  w.context().globals->values["line"] = rhai::Value(line);

  struct Case {
    const char* name;
    ecs::Entity self;
    bool queued;
  } cases[] = {
      {"speaker with an id", speaker, true},
      {"no id", nameless, false},
      {"dead speaker", dead, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& items = ecs.fetch_mut<network::NetworkBroadcastQueue>().items;
    // The cases share one world, so the entry of the case before has to go first.
    items.clear();
    EXPECT_EQ(w.value("this.engine.broadcast_chat_message(this.entity, this.engine.get_global_value(\"line\"))", c.self),
              "()");
    if (!c.queued) {
      EXPECT_TRUE(items.empty());
      continue;
    }
    ASSERT_EQ(items.size(), 1u);
    // `get_if` yields null when the entry is addressed in another way, hence the fatal check
    // before the pointer is used.
    const auto* viewers = std::get_if<network::BroadcastToViewers>(&items[0].recipients);
    ASSERT_NE(viewers, nullptr) << "to the clients whose view holds the speaker";
    EXPECT_EQ(viewers->entity, c.self);
    const auto* message = std::get_if<protos::AnyMessage>(&items[0].payload);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type, protos::MessageType::ChatMessage);
    // Pins the number as well as the name, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(message->type), 110);
    const auto* chat = message->as<protos::ChatMessage>();
    ASSERT_NE(chat, nullptr);
    // The message carries the number from the speaker's `IdComponent`, not its entity handle.
    EXPECT_EQ(chat->id, 4711u);
    EXPECT_EQ(chat->message, line) << "unchanged, not shortened";
  }
}

// A loop of long lines: the scripts say at most 1 MiB of text in one tick,
// then the call fails; the next tick has its own budget.
TEST(BroadcastChatMessage, ScriptsSayAtMostAMebibyteATick) {
  MessageWorld w;
  ecs::World& ecs = w.ecs();
  const ecs::Entity speaker = ecs.create_entity();
  ecs.insert(speaker, id::IdComponent{7});
  ecs.maintain();
  // Half a mebibyte: 2^19 = 524,288 bytes. Two lines make exactly 1 MiB and still pass, so the
  // third is the first one over the budget.
  w.context().globals->values["half"] = rhai::Value(std::string(std::size_t{1} << 19, 'h'));
  const char* say = "this.engine.broadcast_chat_message(this.entity, this.engine.get_global_value(\"half\"))";
  auto& items = ecs.fetch_mut<network::NetworkBroadcastQueue>().items;
  EXPECT_EQ(w.value(say, speaker), "()");
  EXPECT_EQ(w.value(say, speaker), "()");
  const auto third = w.run(say, speaker);
  ASSERT_FALSE(third.ok());
  EXPECT_NE(third.error.text().find("Too much chat in one tick"), std::string::npos) << third.error.text();
  // The refused line leaves no entry behind, not even a shortened one.
  EXPECT_EQ(items.size(), 2u);
  // No tick is run here. Moving the world's time forward is what makes the next call count against
  // a new budget.
  ecs.fetch_mut<core::gameworld::Time>().total += 0.05;
  EXPECT_EQ(w.value(say, speaker), "()") << "a new tick";
  EXPECT_EQ(items.size(), 3u);
}

// Through the network send pass: the clients that see the speaker get the
// whole line as one ChatMessage, the others nothing.
TEST(BroadcastChatMessage, ReachesTheClientsThatSeeTheSpeakerOnly) {
  network::send_testing::SendWorld clients;
  network::send_testing::TestClient seer = clients.add_client();
  network::send_testing::TestClient blind = clients.add_client();
  const ecs::Entity speaker_there = clients.world.create_entity();
  // Only the first client gets the speaker into its view. The second stays connected without it
  // and serves as the counter-check.
  clients.network(seer).in_view.insert(speaker_there);

  // The script's world holds the speaker under the same handle.
  MessageWorld w;
  (void)w.ecs().create_entity();
  (void)w.ecs().create_entity();
  const ecs::Entity speaker = w.ecs().create_entity();
  // The broadcast entry names the speaker by its bare handle and is moved to the other world
  // below. The two clients come before the speaker there, so two filler entities are created here
  // to make the handles equal.
  ASSERT_EQ(speaker, speaker_there);
  w.ecs().insert(speaker, id::IdComponent{77});
  const std::string line(700, 'x');
  w.context().globals->values["line"] = rhai::Value(line);
  EXPECT_EQ(w.value("this.engine.broadcast_chat_message(this.entity, this.engine.get_global_value(\"line\"))", speaker),
            "()");

  // Stands in for sharing one world: the entry made by the script is put into the queue that the
  // send pass reads.
  clients.world.fetch_mut<network::NetworkBroadcastQueue>().items =
      std::move(w.ecs().fetch_mut<network::NetworkBroadcastQueue>().items);
  clients.pass();
  const auto got = clients.received(seer);
  // One packet with one message inside: the 700 characters are not split over several.
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].messages.size(), 1u);
  const auto* chat = got[0].messages[0].as<protos::ChatMessage>();
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->id, 77u);
  EXPECT_EQ(chat->message, line);
  EXPECT_TRUE(clients.received(blind).empty());
}

}  // namespace velmoran::modules::script::messages_test_cases
