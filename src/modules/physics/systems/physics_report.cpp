#include "modules/physics/systems/physics_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>

#include "utils/date_time.h"

namespace velmoran::modules::physics {
namespace {

std::string utc_now_text() {
  auto text = rfc3339_text(date_time_from_unix(static_cast<std::int64_t>(std::time(nullptr)), 0));
  return text ? *text : std::string("unknown-time");
}

}  // namespace

std::string physics_report_text(std::string_view timestamp, std::size_t component_count,
                                std::vector<PhysicsReportGroup> groups) {
  std::stable_sort(groups.begin(), groups.end(),
                   [](const PhysicsReportGroup& a, const PhysicsReportGroup& b) { return a.count > b.count; });
  if (groups.size() > kPhysicsReportMaxGroups) groups.resize(kPhysicsReportMaxGroups);
  std::string out;
  out += "Timestamp: ";
  out += timestamp;
  out += "\nPhysics components: " + std::to_string(component_count) + "\n";
  for (const auto& g : groups) {
    out += g.kind + ": " + std::to_string(g.count);
    if (g.parent) out += fmt::format("; Parent entity: {}{}", *g.parent, g.parent_details);
    out += "\n";
  }
  return out;
}

PhysicsReportSystem::PhysicsReportSystem() : path_("logs/physics_report_" + utc_now_text() + ".txt") {}

void PhysicsReportSystem::run(ecs::World& world) {
  const auto& components = world.read<PhysicsComponent>();
  const std::size_t count = components.size();
  if (count <= highest_) return;
  highest_ = count;

  const PhysicsReportDescriber* describer = world.try_fetch<PhysicsReportDescriber>();
  const auto& children = world.read<hierarchy::ChildComponent>();
  struct Key {
    std::string kind;
    std::uint64_t parent;  // index and generation packed; 0 = none (generation is never 0)
    bool operator<(const Key& o) const { return parent != o.parent ? parent < o.parent : kind < o.kind; }
  };
  std::map<Key, PhysicsReportGroup> groups;
  ecs::join(world.entities(), components, ecs::maybe(children))
      .each([&](ecs::Entity e, const PhysicsComponent&, const hierarchy::ChildComponent* child) {
        std::string kind = describer && describer->kind_text ? describer->kind_text(world, e) : "None";
        std::optional<ecs::Entity> parent;
        if (child) parent = child->parent;
        const std::uint64_t packed =
            parent ? (std::uint64_t(std::uint32_t(parent->generation)) << 32 | parent->index) : 0;
        PhysicsReportGroup& g = groups[Key{kind, packed}];
        if (g.count == 0) {
          g.kind = std::move(kind);
          g.parent = parent;
          if (parent && describer && describer->parent_details) g.parent_details = describer->parent_details(world, *parent);
        }
        ++g.count;
      });
  std::vector<PhysicsReportGroup> list;
  list.reserve(groups.size());
  for (auto& [key, g] : groups) list.push_back(std::move(g));

  // A missing "logs" folder or a failed write leaves the report for the next new high.
  std::ofstream file(path_, std::ios::trunc);
  if (!file) return;
  file << physics_report_text(utc_now_text(), count, std::move(list));
}

}  // namespace velmoran::modules::physics
