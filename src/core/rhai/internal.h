#pragma once
// Pieces the parser, the evaluator and the library share (internal).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/rhai/ast.h"
#include "core/rhai/engine.h"

namespace velmoran::rhai::detail {

// A script error on its way out of the evaluator or parser.
struct Failure {
  Error error;
};
[[noreturn]] void fail(ErrorKind kind, std::string message, const Node* at = nullptr);

// Errors a script cannot catch: they bound the run itself.
inline bool is_catchable(ErrorKind k) {
  return k != ErrorKind::TooManyOperations && k != ErrorKind::StackOverflow && k != ErrorKind::DataTooLarge;
}

// The byte offset of the first NEEDLE in HAY at or after FROM that starts a
// character, or npos: in time linear in the sizes, whatever the texts.
std::size_t find_text(std::string_view hay, std::string_view needle, std::size_t from);

using ModuleLoader = std::function<std::shared_ptr<const Module>(const std::string& path, std::uint32_t line,
                                                                 std::uint32_t column)>;

// Throws Failure (ErrorKind::Parsing or ModuleNotFound).
std::shared_ptr<Program> parse_program(std::string_view source, std::string name, const Limits& limits,
                                       const ModuleLoader& load_module);

struct NativeEntry {
  std::vector<Param> params;
  NativeFn fn;
  bool pure_builtin = false;
};
struct NativeGroup {
  std::vector<NativeEntry> entries;
};

}  // namespace velmoran::rhai::detail

struct velmoran::rhai::Script::Impl {
  std::shared_ptr<const detail::Program> program;
};
