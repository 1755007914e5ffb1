#include "core/scripts/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace velmoran::core::scripts {

namespace {

// The operating system's text for an error number, as file errors read.
std::string os_error_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool is_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0, least = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2, code = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, code = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, code = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (std::size_t(end - p) < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

Expected<std::string> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(os_error_text(error));
    }
    if (got == 0) break;
    text.append(buffer, std::size_t(got));
  }
  ::close(fd);
  if (!is_utf8(text)) return fail("stream did not contain valid UTF-8");
  return text;
}

}  // namespace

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
  auto text = read_whole_file(path);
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
}

bool script_has_function(const ScriptContext& context, ScriptId id, std::string_view name) {
  const auto it = context.function_names.find(id);
  return it != context.function_names.end() && it->second.count(std::string(name)) != 0;
}

}  // namespace velmoran::core::scripts
