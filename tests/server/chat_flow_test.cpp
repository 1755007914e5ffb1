// Chat end to end: players of the server's own world (bundled settings and
// map), connected over loopback WebSocket and stepped through the real game
// loop, talk in open chat and in team chat. Open chat reaches the clients
// that have the speaker in view, team chat the speaker's team, each with the
// listed words masked as the clients receive them, and both lines land in
// the chat log file of the world's (scratch) chat log folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "connection_flow.h"
#include "interaction_flow.h"
#include "modules/network/protos/main.msg.h"
#include "modules/teams/components.h"

namespace velmoran::server::chat_flow_test_cases {
namespace {

class ChatFlow : public interaction_flow::InteractionFlow {
 protected:
  // Whether the client of `viewer` has the player `seen` in view.
  bool in_view_of(const Player& viewer, const Player& seen) {
    std::lock_guard lock(game_->world->lock);
    const auto* network = game_->world->world.get<NetworkComponent>(viewer.entity);
    return network != nullptr && network->in_view.contains(seen.entity);
  }

  // The chat log files of the world's folder, one after the other, as lines.
  std::vector<std::string> chat_log_lines() const {
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(chat_logs_, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("chat_") && name.ends_with(".txt")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const auto& file : files) {
      std::ifstream in(file);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
  }
};

// Ann and Cid stand side by side; Bob, Ann's teammate, is far away. Ann says
// a line with a listed word in open chat and another in team chat in one
// tick: the open line reaches Ann and Cid (who have her in view) masked, not
// Bob; the team line reaches Ann and Bob with her name and admin flag,
// masked, not Cid. The chat log introduces Ann once and holds both masked
// lines, the team one tagged.
TEST_F(ChatFlow, OpenChatReachesViewersAndTeamChatTheTeamBothMaskedAndLogged) {
  auto ann = enter("chat-ann");
  auto bob = enter("chat-bob");
  auto cid = enter("chat-cid");
  ASSERT_TRUE(ann->id && bob->id && cid->id);
  const std::vector<Player*> all = {ann.get(), bob.get(), cid.get()};
  const Vec2 at = position_of(ann->entity);
  place(*cid, {at.x + 3.0f, at.y});
  // Far beyond a viewport's reach, towards the middle of the bundled map
  // (128 units wide).
  place(*bob, {at.x + (at.x < 64.0f ? 60.0f : -60.0f), at.y});
  ASSERT_TRUE(run_until(all, [&] {
    return in_view_of(*cid, *ann) && in_view_of(*ann, *ann) && !in_view_of(*bob, *ann);
  }))
      << "Cid and Ann see Ann, Bob does not";
  std::string ann_name;
  std::string ann_address;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    auto& teams = w.fetch_mut<modules::teams::TeamManager>();
    const std::optional<std::uint64_t> team = teams.create_team("Owls", ann->id);
    ASSERT_TRUE(team.has_value());
    teams.add_member(*team, bob->id);
    ann_name = w.get<modules::teams::NameComponent>(ann->entity)->name.value;
    const auto& connection = w.get<NetworkComponent>(ann->entity)->connection;
    ASSERT_TRUE(connection && connection->address);
    ann_address = *connection->address;
  }
  run(all, 2);

  protos::ChatMessageInput open;
  open.message = "hello fuck friends";
  send(*ann, open);
  protos::TeamChatMessageInput team;
  team.message = "you are SHIT";
  send(*ann, team);
  ASSERT_TRUE(run_until(all, [&] {
    return !all_of<protos::ChatMessage>(cid->heard).empty() && !all_of<protos::TeamChatMessage>(bob->heard).empty();
  })) << "the open line reaches Cid, the team line Bob";
  // Whatever else was to come of these lines has come by now.
  run(all, 3);

  for (const Player* hearer : {ann.get(), cid.get()}) {
    const auto lines = all_of<protos::ChatMessage>(hearer->heard);
    ASSERT_EQ(lines.size(), 1u) << "a viewer hears the open line once";
    EXPECT_EQ(lines[0].id, ann->id);
    EXPECT_EQ(lines[0].message, "hello **** friends");
  }
  EXPECT_TRUE(all_of<protos::ChatMessage>(bob->heard).empty()) << "the far player does not hear open chat";

  for (const Player* member : {ann.get(), bob.get()}) {
    const auto lines = all_of<protos::TeamChatMessage>(member->heard);
    ASSERT_EQ(lines.size(), 1u) << "a member hears the team line once";
    EXPECT_EQ(lines[0].id, ann->id);
    EXPECT_EQ(lines[0].nickname, ann_name);
    EXPECT_TRUE(lines[0].is_admin) << "Ann made the team";
    EXPECT_EQ(lines[0].message, "you are ****");
  }
  EXPECT_TRUE(all_of<protos::TeamChatMessage>(cid->heard).empty()) << "team chat stays in the team";

  // The log, written in the tick the lines were said.
  const std::string speaker =
      "<" + std::to_string(ann->entity.generation) + ":" + std::to_string(ann->entity.index) + ">";
  const std::vector<std::string> lines = chat_log_lines();
  const std::string introduction =
      speaker + " is Some(\"" + ann_name + "\") and Some([\"chat-ann\", \"\", \"\"]) and " + ann_address;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), introduction), 1) << "Ann is introduced once";
  const std::regex stamp(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,7})?Z\])");
  std::vector<std::string> said;
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_search(line, match, stamp) && match.position(0) == 0 &&
        line.compare(match.length(0), speaker.size(), speaker) == 0) {
      said.push_back(line.substr(match.length(0) + speaker.size()));
    }
  }
  EXPECT_EQ(said, (std::vector<std::string>{": hello **** friends", "[TEAM]: you are ****"}));
  const auto intro_at = std::find(lines.begin(), lines.end(), introduction);
  const auto first_said =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("["); });
  EXPECT_LT(intro_at, first_said) << "the introduction comes before Ann's first line";
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("fuck"), std::string::npos) << line;
    EXPECT_EQ(line.find("SHIT"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace velmoran::server::chat_flow_test_cases
