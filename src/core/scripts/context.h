#pragma once
// The script engine of the server and its context: one Rhai engine for every
// map and entity script, the global values the scripts share, and per script
// id the compiled script, its function names, its variable scope and its
// state object (`this`). One context serves the whole process, behind the
// script context lock; tests build their own.
//
// Lock order: the script context lock first, then the world lock (or the
// globals lock), which each script function takes for its own work. No script
// runs while the world lock is held.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ecs/entity.h"
#include "core/gameworld/shared_world.h"
#include "core/rhai/engine.h"
#include "core/rhai/value.h"

namespace velmoran::core::scripts {

// Issued per compilation, from 1, never reused during a run.
using ScriptId = std::uint64_t;

inline constexpr std::string_view kGameEngineTypeName = "velmoran::core::scripts::GameEngine";

// The engine's limits: nested calls, expression nesting at the top level and
// inside functions, operations per run or call, and per value (nested
// contents counted) text bytes, elements and nesting.
inline constexpr rhai::Limits kGameEngineLimits{.max_call_depth = 16,
                                                .max_expr_depth = 64,
                                                .max_function_expr_depth = 32,
                                                .max_operations = 10'000,
                                                .max_text_bytes = 1 << 20,
                                                .max_elements = 100'000,
                                                .max_nesting = 64};

// The global values that scripts set and read, behind their own lock. Every
// GameEngine value refers to the one map of its context.
struct ScriptGlobals {
  // Beyond this many keys a new key is refused (a script error); an existing
  // key can always be replaced within the byte budget.
  static constexpr std::size_t kMaxEntries = 100'000;
  // What the values may hold together, as value_footprint counts it: one
  // script storing large texts under many keys would else run the server out
  // of memory.
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  std::mutex lock;
  std::map<std::string, rhai::Value, std::less<>> values;
  // value_footprint of every key and value stored.
  std::size_t bytes = 0;

  // Stores VALUE under KEY. Refused, changing nothing, when KEY is new and
  // the map is full, or when the values would hold more than kMaxBytes: the
  // refusal's text. The caller holds `lock`.
  std::optional<std::string> set(std::string_view key, rhai::Value value);
};

// About how many bytes VALUE holds: the bytes of its texts and keys and 16 a
// value, nested contents counted. Stops counting once past LIMIT.
std::size_t value_footprint(const rhai::Value& value, std::size_t limit = SIZE_MAX);

// The script-side handle through which scripts reach the server: shared
// references to the global values and to the world. Copies share both.
struct GameEngine {
  std::shared_ptr<ScriptGlobals> globals;
  // Empty only in a context that had no world when the script compiled.
  gameworld::SharedWorld world;
};

// The host types the engine registers, by their ids in that engine.
struct ScriptTypes {
  std::uint32_t game_engine = 0;  // "velmoran::core::scripts::GameEngine"
  std::uint32_t entity = 0;       // one world entity; scripts only receive and pass it back
  std::uint32_t float32 = 0;      // "f32": the damage amount of the damage hook
  std::uint32_t uint64 = 0;       // "u64": entity ids
};

rhai::Value entity_value(const ScriptTypes& types, ecs::Entity entity);
// The entity a value holds; nothing when it holds none.
std::optional<ecs::Entity> entity_of(const ScriptTypes& types, const rhai::Value& value);
rhai::Value float32_value(const ScriptTypes& types, float number);
rhai::Value uint64_value(const ScriptTypes& types, std::uint64_t number);
rhai::Value game_engine_value(const ScriptTypes& types, GameEngine handle);
// The handle a GameEngine value holds, or null for any other value.
const GameEngine* game_engine_of(const ScriptTypes& types, const rhai::Value& value);

// One function of the server's script table: its name, the parameters that
// follow the GameEngine, and its body (argument 0 is the GameEngine value).
struct ScriptFunction {
  std::string name;
  std::vector<rhai::Param> params;
  rhai::NativeFn body;
};
// The server's script functions in registration order, given the host types
// of the engine being built. The composition root supplies it.
using ScriptApiTable = std::function<std::vector<ScriptFunction>(const ScriptTypes& types)>;

struct ScriptContext {
  std::unique_ptr<rhai::Engine> engine;
  std::shared_ptr<ScriptGlobals> globals;
  std::unordered_map<ScriptId, rhai::Script> asts;
  std::unordered_map<ScriptId, std::unordered_set<std::string>> function_names;
  std::unordered_map<ScriptId, rhai::Scope> scopes;
  std::unordered_map<ScriptId, rhai::Value> states;
  // The functions whose absence a queued call of the script has reported (once each).
  std::unordered_map<ScriptId, std::unordered_set<std::string>> missing_reported;
  // Installed by the world set-up before the dispatcher first runs.
  std::optional<gameworld::SharedWorld> world;
  ScriptId last_script_id = 0;
  ScriptTypes types;
};

// A new context: the engine with the standard library and the random
// package, the limits above, print and debug on standard output, the host
// types and the functions of API (none when it is empty), in its order; empty
// maps, no world, last script id 0.
ScriptContext build_game_engine(const ScriptApiTable& api = {});

// Makes `import "name"` read FOLDER/name.rhai.
void set_script_module_folder(rhai::Engine& engine, std::string folder);

// Sets (replacing any earlier) the world that new scripts' GameEngine refers to.
void install_world(ScriptContext& context, gameworld::SharedWorld world);

// A context behind its lock.
// What the hook calls (init, damage, death, interaction) have taken of one
// tick, the tick named by its Time total; under the context lock.
struct HookSpending {
  double tick = -1.0;
  std::chrono::nanoseconds time{};
  std::size_t calls = 0;
  // Hook calls put off to a later tick, and the time of the last warning.
  std::size_t deferred = 0;
  std::optional<double> warned_at;
};

struct ScriptContextCell {
  explicit ScriptContextCell(ScriptContext built) : context(std::move(built)) {}
  std::mutex lock;
  ScriptContext context;
  HookSpending hooks;
};

// The table the process-wide engine registers when it is built. False, and
// nothing changes, once that engine exists: the table must come first.
bool set_script_api(ScriptApiTable api);
// The process-wide context, built with the table above on first use and
// kept until the process ends.
ScriptContextCell& shared_script_context();

}  // namespace velmoran::core::scripts
