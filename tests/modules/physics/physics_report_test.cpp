#include "modules/physics/systems/physics_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmoran::modules::physics {
namespace physics_report_cases {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

TEST(PhysicsReport, TextListsTheHundredLargestGroupsLargestFirst) {
  std::vector<PhysicsReportGroup> groups;
  for (std::size_t i = 0; i < 150; ++i) groups.push_back({"Entity(K" + std::to_string(i) + ")", std::nullopt, "", i + 1});
  groups.push_back({"Entity(Arrow)", ecs::Entity{12, 1}, ", name: Scout", 500});
  const auto lines = lines_of(physics_report_text("2024-05-01T12:00:00Z", 12000, groups));
  ASSERT_EQ(lines.size(), 102u);
  EXPECT_EQ(lines[0], "Timestamp: 2024-05-01T12:00:00Z");
  EXPECT_EQ(lines[1], "Physics components: 12000");
  EXPECT_EQ(lines[2], "Entity(Arrow): 500; Parent entity: Entity(12, Generation(1)), name: Scout");
  EXPECT_EQ(lines[3], "Entity(K149): 150");
  EXPECT_EQ(lines.back(), "Entity(K51): 52");
}

TEST(PhysicsReport, WritesOnlyOnANewHighWithParentsGrouped) {
  const auto dir = std::filesystem::temp_directory_path() / "velmoran_physics_report_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "report.txt").string();
  std::filesystem::remove(path);

  ecs::World world;
  world.register_component<PhysicsComponent>();
  world.register_component<hierarchy::ChildComponent>();
  world.insert_resource(PhysicsReportDescriber{
      [](const ecs::World&, ecs::Entity e) { return e.index % 2 == 0 ? std::string("Entity(Arrow)") : std::string("None"); },
      [](const ecs::World&, ecs::Entity) { return std::string(", name: Scout"); }});
  PhysicsReportSystem report(path);

  const ecs::Entity parent = world.create_entity();  // index 0, no physics
  std::vector<ecs::Entity> es;
  for (int i = 0; i < 5; ++i) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, new_physics_component());
    if (i < 2) world.insert(e, hierarchy::ChildComponent{parent, {}});
    es.push_back(e);
  }
  world.maintain();
  report.run(world);
  auto lines = lines_of(read_file(path));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "Physics components: 5");
  // Indices 1..5: children 1 (None) and 2 (Arrow); 3, 5 None; 4 Arrow.
  EXPECT_EQ(lines[2], "None: 2");
  std::vector<std::string> rest(lines.begin() + 3, lines.end());
  for (const char* expected : {"Entity(Arrow): 1", "None: 1; Parent entity: Entity(0, Generation(1)), name: Scout",
                               "Entity(Arrow): 1; Parent entity: Entity(0, Generation(1)), name: Scout"}) {
    EXPECT_TRUE(std::find(rest.begin(), rest.end(), expected) != rest.end()) << expected;
  }

  std::filesystem::remove(path);
  world.remove<PhysicsComponent>(es[4]);
  report.run(world);
  EXPECT_FALSE(std::filesystem::exists(path)) << "fewer components: nothing written";
  world.insert(es[4], new_physics_component());
  report.run(world);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the same count is no new high";
  const ecs::Entity more = world.create_entity();
  world.insert(more, new_physics_component());
  report.run(world);
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove_all(dir);

  PhysicsReportSystem unwritable("/nonexistent-folder/physics_report.txt");
  unwritable.run(world);  // nothing written, nothing thrown
  EXPECT_NE(PhysicsReportSystem().path().find("logs/physics_report_"), std::string::npos);
}

}  // namespace physics_report_cases
}  // namespace velmoran::modules::physics
