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

// Characters of UTF-8 text (every string value holds valid UTF-8).
std::size_t count_chars(std::string_view s);
// The character at byte offset I, advancing I past it; a byte that starts
// no valid character reads as U+FFFD.
char32_t next_char(std::string_view s, std::size_t& i);
// Replaces character INDEX (which exists) of S by C.
void set_char(std::string& s, std::size_t index, char32_t c);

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
  bool pure_builtin = false;  // the standard library's: its text results are valid UTF-8 already
};
struct NativeGroup {
  std::vector<NativeEntry> entries;
};

}  // namespace velmoran::rhai::detail

struct velmoran::rhai::Script::Impl {
  std::shared_ptr<const detail::Program> program;
};
