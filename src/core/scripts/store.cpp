#include "core/scripts/store.h"

#include <sys/stat.h>

#include <utility>

#include "utils/text_file.h"

namespace velmoran::core::scripts {

std::optional<std::string> resolve_script_path(std::string_view file_name, std::string_view map_name) {
  std::string candidates[] = {std::string(file_name),
                              "maps/" + std::string(map_name) + "/scripts/" + std::string(file_name),
                              "scripts/" + std::string(file_name)};
  for (std::string& candidate : candidates) {
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0) return std::move(candidate);
  }
  return std::nullopt;
}

Expected<ScriptId> load_entity_script(ScriptContext& context, const std::string& path) {
  auto text = read_text_file(path);
  if (!text) return fail(text.error());
  return compile_script(context, *text);
}

Expected<ScriptId> compile_script(ScriptContext& context, std::string_view source) {
  const ScriptId id = ++context.last_script_id;
  auto compiled = context.engine->compile(source);
  if (!compiled.ok()) return fail(compiled.error.text());

  std::unordered_set<std::string> names;
  for (std::string& name : compiled.value->function_names()) names.insert(std::move(name));
  context.function_names[id] = std::move(names);
  context.asts.insert_or_assign(id, std::move(*compiled.value));
  context.scopes[id] = rhai::Scope{};
  rhai::Map state;
  state["engine"] = game_engine_value(context.types, GameEngine{context.globals, context.world.value_or(nullptr)});
  context.states[id] = rhai::Value(std::move(state));
  return id;
}

bool is_script_file_text(std::string_view text) { return !text.empty() && text.front() == '@'; }

Expected<ScriptId> register_script_text(ScriptContext& context, std::string_view text, std::string_view map_name) {
  if (!is_script_file_text(text)) return compile_script(context, text);
  const std::string_view file_name = text.substr(1);
  if (auto path = resolve_script_path(file_name, map_name)) return load_entity_script(context, *path);
  return load_entity_script(context, std::string(file_name));
}

Expected<ScriptId> reload_script_file(ScriptContext& context, ScriptId old_id, std::string_view text,
                                      std::string_view map_name) {
  unregister_entity_script(context, old_id);
  return register_script_text(context, text, map_name);
}

void unregister_entity_script(ScriptContext& context, ScriptId id) {
  context.scopes.erase(id);
  context.asts.erase(id);
  context.states.erase(id);
  context.function_names.erase(id);
  context.missing_reported.erase(id);
}

bool script_has_function(const ScriptContext& context, ScriptId id, std::string_view name) {
  const auto it = context.function_names.find(id);
  return it != context.function_names.end() && it->second.count(std::string(name)) != 0;
}

}  // namespace velmoran::core::scripts
