/*
 * Plays the changes of one run into a ServerStateResource, as pub/sub events or as status
 * commands, and then takes the broadcast that results. Each table row starts from a fresh
 * resource, so rows cannot affect one another. Both kinds of change act on the same resource,
 * which is why the last accepted one decides the broadcast and the stored state alike. Two smaller
 * tests cover a refused command and the flag that outlives a broadcast.
 */
#include "modules/serverstate/components.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace velmoran::modules::serverstate {
namespace server_state_cases {

struct PubSub { std::string topic, payload; };
struct Status { std::string secret; std::optional<std::string> status; };
using Change = std::variant<PubSub, Status>;

struct Case {
  const char* name;
  std::optional<std::string> initial;
  std::vector<Change> changes;
  std::optional<std::string> broadcast;  // nothing: no broadcast this run
  std::optional<std::string> state_after;
};

constexpr std::string_view kSecret = "s3cret";

TEST(ServerState, ChangesOfOneRun) {
  const Case cases[] = {
      {"topic sets the state", {}, {PubSub{"server_state", "maintenance"}}, "maintenance", "maintenance"},
      {"empty payload clears the state", "old", {PubSub{"server_state", ""}}, "", std::nullopt},
      {"longer topic is ignored", "old", {PubSub{"server_state2", "x"}}, std::nullopt, "old"},
      {"shorter topic is ignored", "old", {PubSub{"server_stat", "x"}}, std::nullopt, "old"},
      {"right secret sets the state", {}, {Status{"s3cret", "hello"}}, "hello", "hello"},
      {"wrong secret changes nothing", "old", {Status{"s3creT", "hello"}}, std::nullopt, "old"},
      {"secret prefix changes nothing", "old", {Status{"s3c", "hello"}}, std::nullopt, "old"},
      {"no status clears and broadcasts", "old", {Status{"s3cret", std::nullopt}}, "", std::nullopt},
      {"empty status clears", "old", {Status{"s3cret", ""}}, "", std::nullopt},
      {"second command wins, one broadcast", {}, {Status{"s3cret", "a"}, Status{"s3cret", "b"}}, "b", "b"},
      {"command after event wins", {}, {PubSub{"server_state", "a"}, Status{"s3cret", "b"}}, "b", "b"},
      {"no change sends nothing", "old", {}, std::nullopt, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerStateResource res;
    res.state = c.initial;
    for (const auto& change : c.changes) {
      // get_if gives null for the alternative the variant does not hold, so each change makes one
      // of these two calls.
      if (auto* p = std::get_if<PubSub>(&change)) apply_server_state_event(res, p->topic, p->payload);
      if (auto* s = std::get_if<Status>(&change)) apply_server_status_command(res, kSecret, s->secret, s->status);
    }
    // Taking the broadcast also resets the changed flag, so it has to come before the check of
    // that flag. Rows that clear the state still expect a broadcast; only rows without an accepted
    // change expect none.
    EXPECT_EQ(take_server_state_broadcast(res), c.broadcast);
    EXPECT_EQ(res.state, c.state_after);
    EXPECT_FALSE(res.changed);
    EXPECT_EQ(take_server_state_broadcast(res), std::nullopt);  // sent once only
  }
}

TEST(ServerState, EmptyServerSecretAcceptsNoCommand) {
  ServerStateResource res;
  EXPECT_FALSE(apply_server_status_command(res, "", "", std::string("hijack")));
  EXPECT_FALSE(res.changed);
  EXPECT_FALSE(res.state_set);
}

// changed is reset by the take, while state_set stays true from the first accepted change on.
TEST(ServerState, StateSetStaysAfterBroadcast) {
  ServerStateResource res;
  apply_server_state_event(res, "server_state", "x");
  take_server_state_broadcast(res);
  EXPECT_TRUE(res.state_set);
}

}  // namespace server_state_cases
}  // namespace velmoran::modules::serverstate
