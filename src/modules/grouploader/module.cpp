#include "modules/grouploader/module.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "modules/grouploader/group_loader.h"
#include "utils/log.h"

namespace velmoran::modules::grouploader {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::grouploader";

namespace fs = std::filesystem;

// The panic text alone does not say which folder was missing; a server
// started from the wrong folder needs both names to be put right.
void log_missing_folder(const std::string& directory) {
  std::error_code ec;
  if (fs::is_directory(directory, ec)) return;
  const fs::path working = fs::current_path(ec);
  VLOG_ERROR(kLogTarget, "Map groups folder not found: {} (relative to the working folder {})", directory,
             ec ? std::string("<unknown>") : working.string());
}

}  // namespace

core::gameworld::WorldModule world_module(std::string directory, GroupObjectLoader objects) {
  return {.name = "grouploader",
          .set_up_world = [directory = std::move(directory), objects = std::move(objects)](
                              ecs::World& world, const core::gameworld::WorldSetupContext&) -> Expected<bool> {
            auto groups = load_group_directory(directory);
            if (!groups) {
              log_missing_folder(directory);
              return fail(groups.error());
            }
            world.insert_resource(std::move(groups).value());
            world.insert_resource(objects);
            return true;
          }};
}

}  // namespace velmoran::modules::grouploader
