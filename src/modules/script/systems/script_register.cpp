#include "modules/script/systems/script_register.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "core/gameworld/system_registry.h"
#include "core/scripts/store.h"
#include "utils/log.h"

namespace velmoran::modules::script {
namespace {

void sort_unique(std::vector<std::uint32_t>& indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}

}  // namespace

void ScriptRegisterSystem::setup(ecs::World& world) { reader_ = world.write<ScriptComponent>().register_reader(); }

void ScriptRegisterSystem::dispose(ecs::World& world) { world.write<ScriptComponent>().unregister_reader(reader_); }

void ScriptRegisterSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& scripts = world.write<ScriptComponent>();
    if (!reader_.valid()) reader_ = scripts.register_reader();
    inserted_.clear();
    removed_.clear();
    for (const ecs::ComponentEvent& event : scripts.read_events(reader_)) {
      if (event.kind == ecs::ComponentEventKind::inserted) inserted_.push_back(event.index);
      if (event.kind == ecs::ComponentEventKind::removed) removed_.push_back(event.index);
    }
    if (inserted_.empty() && removed_.empty()) return;
    const auto* context = world.try_fetch<core::scripts::ScriptContextRef>();
    if (context == nullptr || context->cell == nullptr) return;
    core::scripts::ScriptContextCell& cell = *context->cell;

    sort_unique(removed_);
    auto& registrations = world.fetch_mut<ScriptRegistrations>().by_index;
    for (const std::uint32_t index : removed_) {
      const auto it = registrations.find(index);
      if (it == registrations.end()) continue;  // its script never compiled
      {
        std::lock_guard guard(cell.lock);
        core::scripts::unregister_entity_script(cell.context, it->second);
      }
      registrations.erase(it);
    }
    sort_unique(inserted_);
    register_new(world, cell);
  });
}

void ScriptRegisterSystem::register_new(ecs::World& world, core::scripts::ScriptContextCell& cell) {
  auto& scripts = world.write<ScriptComponent>();
  const auto* map = world.try_fetch<core::gameworld::Map>();
  const std::string_view map_name = map != nullptr ? std::string_view(map->name) : std::string_view();
  const auto& requests = world.fetch<core::gameworld::ScriptExecutionQueue>();
  auto& registrations = world.fetch_mut<ScriptRegistrations>().by_index;
  for (const std::uint32_t index : inserted_) {
    const ecs::Entity entity = world.entities().at(index);
    if (!world.is_alive(entity)) continue;
    // Read without a modification event: only the id is written back.
    const ScriptComponent* component = scripts.get(entity);
    if (component == nullptr) continue;
    const std::string text = component->script;
    // A handle still held for this index (its removal never reached us)
    // would otherwise stay registered for the rest of the run, also when the
    // new text fails to compile.
    if (const auto held = registrations.find(index); held != registrations.end()) {
      {
        std::lock_guard guard(cell.lock);
        core::scripts::unregister_entity_script(cell.context, held->second);
      }
      registrations.erase(held);
    }
    Expected<core::scripts::ScriptId> id = [&] {
      std::lock_guard guard(cell.lock);
      return core::scripts::register_script_text(cell.context, text, map_name);
    }();
    if (!id) {
      VLOG_ERROR(core::scripts::kScriptLogTarget, "Can not compile ast: {} \n {}", id.error(), text);
      continue;
    }
    scripts.get_mut(entity)->script_id = *id;
    registrations[index] = *id;
    requests.push(core::scripts::init_request(cell, text, entity, *id));
  }
}

}  // namespace velmoran::modules::script
