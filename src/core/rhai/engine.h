#pragma once
// A Rhai interpreter: compile script text once, then run it or call its
// functions with a `this` value, a caller-owned scope and arguments, under
// limits on call depth, expression depth, operations and value sizes.
// Host code registers its own value types (by display name) and typed native
// functions, which scripts call as functions or methods.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/rhai/value.h"

namespace velmoran::rhai {

enum class ErrorKind : std::uint8_t {
  Parsing,            // the text does not compile
  ModuleNotFound,     // an imported module is missing or does not compile
  FunctionNotFound,   // no function of that name takes these argument kinds
  VariableNotFound,
  PropertyNotFound,
  MismatchDataType,   // an operator or statement got a value of the wrong kind
  Arithmetic,         // integer overflow, division by zero
  ArrayBounds,
  StringBounds,
  AssignmentToConstant,
  TooManyOperations,  // the run exceeded its operation budget
  StackOverflow,      // too many nested function calls
  DataTooLarge,       // a value outgrew the size limits
  Runtime,            // `throw` or an error raised by a native function
};
// "ErrorParsing", "ErrorArithmetic", ...
std::string_view error_kind_name(ErrorKind kind);

struct Error {
  ErrorKind kind = ErrorKind::Runtime;
  std::string message;
  std::uint32_t line = 0, column = 0;  // 0 when unknown
  Value thrown;                        // the value of `throw`
  // "Division by zero (line 3, position 7)"
  std::string text() const;
};

// 0 means unlimited everywhere, except that calls nest at most 256 deep and
// expressions 200 deep whatever the limits, to keep the native stack safe.
struct Limits {
  std::uint32_t max_call_depth = 64;
  std::uint32_t max_expr_depth = 64;           // nesting at the top level of a script
  std::uint32_t max_function_expr_depth = 32;  // nesting inside functions
  std::uint64_t max_operations = 0;            // per run or call
  std::size_t max_text_bytes = 0;              // per value, nested contents counted
  std::size_t max_elements = 0;                // per value, nested contents counted
  std::uint32_t max_nesting = 0;               // arrays and maps inside each other
};

// Variables by name, owned by the caller and kept across runs and calls.
class Scope {
 public:
  void push(std::string name, Value value, bool constant = false);
  // The newest variable of that name, or null.
  Value* find(std::string_view name);
  const Value* find(std::string_view name) const;
  bool is_constant(std::string_view name) const;
  // Replaces the newest variable of that name, or adds one. Text that is not
  // valid UTF-8 (here and in push) has each bad sequence replaced by U+FFFD.
  void set(std::string_view name, Value value);
  // The same for values that hold valid UTF-8 already (the engine's own).
  void assign(std::string_view name, Value value);
  std::size_t size() const { return entries_.size(); }
  const std::string& name(std::size_t i) const { return entries_[i].name; }
  const Value& value(std::size_t i) const { return entries_[i].value; }
  // Keeps only the newest variable of each name.
  void keep_newest();
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::string name;
    Value value;
    bool constant;
  };
  std::vector<Entry> entries_;
};

// A parameter of a native function: one value kind, or one registered host type, or any value.
struct Param {
  enum class Of : std::uint8_t { Kind, HostType, Any } of = Of::Any;
  Kind kind = Kind::Unit;
  std::uint32_t host_type = 0;
  static Param any() { return {}; }
  static Param of_kind(Kind k) { return {Of::Kind, k, 0}; }
  static Param host(std::uint32_t type) { return {Of::HostType, Kind::Custom, type}; }
};

class Engine;
// What a native function sees of its call. In method form the first
// argument is the object itself, so writing to it changes the caller's value.
struct NativeCall {
  Engine& engine;
  std::span<Value* const> args;
  void* caller = nullptr;         // the running evaluator
  const void* program = nullptr;  // the script whose function pointers this call sees
  Value& arg(std::size_t i) const { return *args[i]; }
  // Calls a function pointer value with ARGS (for functions such as `map` and `filter`).
  Value call(const Value& fn_ptr, std::vector<Value> args) const;
  // The same with `this` bound to SELF, which the function may change.
  Value call_with_this(const Value& fn_ptr, Value& self, std::vector<Value> args) const;
  // Whether the function a pointer names takes N arguments (after its curried ones).
  bool takes(const Value& fn_ptr, std::size_t n) const;
  // Ends the running script with a runtime error.
  [[noreturn]] void fail(std::string message) const;
};
using NativeFn = std::function<Value(NativeCall&)>;

// How a host type prints and compares (both optional: by default it prints
// its type name and two values are equal when their payloads are).
struct HostTypeHooks {
  std::function<std::string(const Value&)> to_string;
  std::function<bool(const Value&, const Value&)> equals;
};

// A compiled script; shared, immutable, usable by several threads only one at a time.
class Script {
 public:
  std::vector<std::string> function_names() const;
  bool has_function(std::string_view name) const;
  struct Impl;
  explicit Script(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  const Impl& impl() const { return *impl_; }

 private:
  std::shared_ptr<const Impl> impl_;
};

template <typename T>
struct Outcome {
  std::optional<T> value;
  Error error;
  bool ok() const { return value.has_value(); }
};

class Engine {
 public:
  // The standard library (core, strings, arrays, maps, math) and the random package.
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void set_limits(const Limits& limits);
  const Limits& limits() const;

  // `print` and `debug` write here; the default writes a line to stdout.
  void on_print(std::function<void(std::string_view)> sink);
  void on_debug(std::function<void(std::string_view)> sink);
  void print(std::string_view text);

  // Modules named by `import "name"` are read from FOLDER/name.rhai, once each:
  // the module, or its failure, is kept for every later import. The top
  // level of a module runs on the operations of the compile that imports it.
  void set_module_folder(std::filesystem::path folder);
  // Forgets the loaded and the failed modules (the module files changed).
  void forget_modules();

  // A host type; its id goes into `Value::custom` / `Value::shared`.
  std::uint32_t register_type(std::string name, HostTypeHooks hooks = {});
  std::string_view type_name(const Value& v) const;
  // Functions of the same name are overloads, chosen by the exact kinds of
  // the arguments (an integer never matches a float parameter).
  void register_fn(std::string name, std::vector<Param> params, NativeFn fn);
  // `value.name` of a host type; the setter gets the object and the new value.
  void register_getter(std::uint32_t type, std::string name, NativeFn fn);
  void register_setter(std::uint32_t type, std::string name, NativeFn fn);

  // As `print` and `debug` show a value and `==` compares, but whole: inside a
  // script these stop with DataTooLarge past the text and element limits.
  std::string to_display(const Value& v) const;
  std::string to_debug(const Value& v) const;
  bool values_equal(const Value& a, const Value& b) const;

  Outcome<Script> compile(std::string_view source, std::string name = "script");
  Outcome<Script> compile_file(const std::filesystem::path& path);

  // Runs the top-level statements; variables they define stay in SCOPE.
  Outcome<Value> run(const Script& script, Scope& scope);
  // Calls a script function without running the top level. The function
  // sees SCOPE's variables by name, and the variables its body defines stay
  // in SCOPE (the newest of each name). `this` is THIS_VALUE itself.
  Outcome<Value> call(const Script& script, Scope& scope, Value& this_value, std::string_view name,
                      std::span<const Value> args);

  // How many variables closures captured are alive (for tests and diagnostics).
  std::size_t captured_variables() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmoran::rhai
