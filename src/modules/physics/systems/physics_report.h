#pragma once
// `physics_report`: whenever the number of physics components reaches a new
// high, writes "logs/physics_report_<time>.txt" listing which kinds of
// entities (and, for attached ones, which parents) hold them.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/hierarchy/components.h"
#include "modules/physics/components.h"

namespace velmoran::modules::physics {

// How the report names what it counts. The modules that own entity kinds,
// dropped items, names and accounts install these; until then every group
// reads "None" and parents show no name or account.
struct PhysicsReportDescriber {
  // "Entity(<Kind>)", "Item(<Item>)" or "None".
  std::function<std::string(const ecs::World&, ecs::Entity)> kind_text;
  // ", name: <name>" and/or ", user [...]" for a parent, or "".
  std::function<std::string(const ecs::World&, ecs::Entity)> parent_details;
};

struct PhysicsReportGroup {
  std::string kind;
  std::optional<ecs::Entity> parent;
  std::string parent_details;
  std::size_t count = 0;
};

inline constexpr std::size_t kPhysicsReportMaxGroups = 100;

// The report's text: the two header lines, then the largest groups first, at
// most kPhysicsReportMaxGroups of them.
std::string physics_report_text(std::string_view timestamp, std::size_t component_count,
                                std::vector<PhysicsReportGroup> groups);

class PhysicsReportSystem {
 public:
  static constexpr std::string_view name = "physics_report";
  static constexpr std::string_view timer_name = "";
  using Reads = ecs::Types<PhysicsComponent, hierarchy::ChildComponent, PhysicsReportDescriber>;

  // The file name is fixed at construction from the UTC time.
  PhysicsReportSystem();
  explicit PhysicsReportSystem(const Config&) : PhysicsReportSystem() {}
  explicit PhysicsReportSystem(std::string path) : path_(std::move(path)) {}

  void run(ecs::World& world);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::size_t highest_ = 0;
};

}  // namespace velmoran::modules::physics
