#include "core/scripts/context.h"

#include <algorithm>

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace velmoran::core::scripts {

namespace {

constexpr std::size_t kValueBytes = 16;

void add_footprint(const rhai::Value& value, std::size_t limit, std::size_t& total) {
  total += kValueBytes;
  if (total > limit) return;
  switch (value.kind()) {
    case rhai::Kind::String: total += value.as_string().size(); break;
    case rhai::Kind::Array:
      for (const rhai::Value& element : value.as_array()) {
        add_footprint(element, limit, total);
        if (total > limit) return;
      }
      break;
    case rhai::Kind::Map:
      for (const auto& [key, element] : value.as_map()) {
        total += key.size();
        add_footprint(element, limit, total);
        if (total > limit) return;
      }
      break;
    case rhai::Kind::FnPtr:
      total += value.fn_name().size();
      for (const rhai::Value& curried : value.fn_curried()) {
        add_footprint(curried, limit, total);
        if (total > limit) return;
      }
      break;
    default: break;
  }
}

}  // namespace

std::size_t value_footprint(const rhai::Value& value, std::size_t limit) {
  std::size_t total = 0;
  add_footprint(value, limit, total);
  return total;
}

std::optional<std::string> ScriptGlobals::set(std::string_view key, rhai::Value value) {
  const auto it = values.find(key);
  if (it == values.end() && values.size() >= kMaxEntries) {
    return "Too many global values: at most " + std::to_string(kMaxEntries);
  }
  const std::size_t old = it == values.end() ? 0 : key.size() + value_footprint(it->second);
  const std::size_t kept = bytes > old ? bytes - old : 0;
  const std::size_t room = kMaxBytes - std::min(kept, kMaxBytes);
  const std::size_t added = key.size() + value_footprint(value, room);
  if (added > room) {
    return "The global values would hold more than " + std::to_string(kMaxBytes >> 20) + " MiB";
  }
  bytes = kept + added;
  if (it != values.end()) {
    it->second = std::move(value);
  } else {
    values.emplace(std::string(key), std::move(value));
  }
  return std::nullopt;
}

namespace {

std::uint64_t entity_bits(ecs::Entity entity) {
  return (std::uint64_t(std::uint32_t(entity.generation)) << 32) | entity.index;
}

ecs::Entity bits_entity(std::uint64_t bits) {
  return ecs::Entity{std::uint32_t(bits), std::int32_t(std::uint32_t(bits >> 32))};
}

std::uint64_t float_bits(float number) {
  std::uint32_t raw = 0;
  std::memcpy(&raw, &number, sizeof raw);
  return raw;
}

float bits_float(std::uint64_t bits) {
  const auto raw = std::uint32_t(bits);
  float number = 0;
  std::memcpy(&number, &raw, sizeof number);
  return number;
}

// As scripts print floats: the shortest text that reads back, always with a
// decimal point or an exponent.
std::string float32_text(float number) {
  std::string text = fmt::format("{}", number);
  if (std::isfinite(number) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

void register_host_types(rhai::Engine& engine, ScriptTypes& types) {
  using rhai::NativeCall;
  using rhai::Param;
  using rhai::Value;
  types.game_engine = engine.register_type(std::string(kGameEngineTypeName));
  types.entity = engine.register_type(
      "Entity", {.to_string = [](const Value& v) { return ecs::debug_string(bits_entity(v.host_bits())); },
                 .equals = {}});
  types.float32 = engine.register_type(
      "f32", {.to_string = [](const Value& v) { return float32_text(bits_float(v.host_bits())); },
              .equals = [](const Value& a, const Value& b) { return bits_float(a.host_bits()) == bits_float(b.host_bits()); }});
  types.uint64 =
      engine.register_type("u64", {.to_string = [](const Value& v) { return std::to_string(v.host_bits()); }, .equals = {}});

  // The two number kinds convert to the script's own numbers.
  engine.register_fn("to_float", {Param::host(types.float32)},
                     [](NativeCall& c) { return Value(double(bits_float(c.arg(0).host_bits()))); });
  engine.register_fn("to_int", {Param::host(types.float32)}, [](NativeCall& c) {
    const double number = std::trunc(double(bits_float(c.arg(0).host_bits())));
    // 2^63 is the first double past the integers.
    if (!(number >= -9.223372036854775808e18 && number < 9.223372036854775808e18)) {
      c.fail(fmt::format("Integer overflow: {} does not fit an integer", float32_text(bits_float(c.arg(0).host_bits()))));
    }
    return Value(static_cast<std::int64_t>(number));
  });
  engine.register_fn("to_float", {Param::host(types.uint64)},
                     [](NativeCall& c) { return Value(static_cast<double>(c.arg(0).host_bits())); });
  engine.register_fn("to_int", {Param::host(types.uint64)}, [](NativeCall& c) {
    const std::uint64_t number = c.arg(0).host_bits();
    if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
      c.fail(fmt::format("Integer overflow: {} does not fit an integer", number));
    }
    return Value(static_cast<std::int64_t>(number));
  });
}

}  // namespace

rhai::Value entity_value(const ScriptTypes& types, ecs::Entity entity) {
  return rhai::Value::custom(types.entity, entity_bits(entity));
}

std::optional<ecs::Entity> entity_of(const ScriptTypes& types, const rhai::Value& value) {
  if (value.kind() != rhai::Kind::Custom || value.host_type() != types.entity) return std::nullopt;
  return bits_entity(value.host_bits());
}

rhai::Value float32_value(const ScriptTypes& types, float number) {
  return rhai::Value::custom(types.float32, float_bits(number));
}

rhai::Value uint64_value(const ScriptTypes& types, std::uint64_t number) {
  return rhai::Value::custom(types.uint64, number);
}

rhai::Value game_engine_value(const ScriptTypes& types, GameEngine handle) {
  return rhai::Value::shared(types.game_engine, std::make_shared<GameEngine>(std::move(handle)));
}

const GameEngine* game_engine_of(const ScriptTypes& types, const rhai::Value& value) {
  if (value.kind() != rhai::Kind::Shared || value.host_type() != types.game_engine) return nullptr;
  return static_cast<const GameEngine*>(value.host_object().get());
}

ScriptContext build_game_engine(const ScriptApiTable& api) {
  ScriptContext context;
  // The standard library and the random package come with the engine; print
  // and debug write lines to standard output unless told otherwise.
  context.engine = std::make_unique<rhai::Engine>();
  rhai::Engine& engine = *context.engine;
  engine.set_limits(kGameEngineLimits);
  register_host_types(engine, context.types);
  if (api) {
    for (ScriptFunction& function : api(context.types)) {
      std::vector<rhai::Param> params;
      params.reserve(function.params.size() + 1);
      params.push_back(rhai::Param::host(context.types.game_engine));
      params.insert(params.end(), function.params.begin(), function.params.end());
      engine.register_fn(std::move(function.name), std::move(params), std::move(function.body));
    }
  }
  context.globals = std::make_shared<ScriptGlobals>();
  return context;
}

void set_script_module_folder(rhai::Engine& engine, std::string folder) { engine.set_module_folder(std::move(folder)); }

void install_world(ScriptContext& context, gameworld::SharedWorld world) { context.world = std::move(world); }

namespace {

struct ProcessContext {
  std::mutex lock;
  ScriptApiTable api;
  std::unique_ptr<ScriptContextCell> cell;
};

// Never destroyed: the context lives until the process ends, and no exit
// handler may tear down an engine that a running thread could still use.
ProcessContext& process_context() {
  static auto* process = new ProcessContext;
  return *process;
}

}  // namespace

bool set_script_api(ScriptApiTable api) {
  ProcessContext& process = process_context();
  std::lock_guard guard(process.lock);
  if (process.cell) return false;
  process.api = std::move(api);
  return true;
}

ScriptContextCell& shared_script_context() {
  ProcessContext& process = process_context();
  std::lock_guard guard(process.lock);
  if (!process.cell) process.cell = std::make_unique<ScriptContextCell>(build_game_engine(process.api));
  return *process.cell;
}

}  // namespace velmoran::core::scripts
