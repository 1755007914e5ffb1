#pragma once
// Tokens of the script text (internal to the parser).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/rhai/value.h"

namespace velmoran::rhai::detail {

enum class T : std::uint8_t { Int, Float, Str, Char, Interp, Ident, Punct, End };

struct InterpPart {
  bool is_expr;
  std::string text;
  std::uint32_t line, column;
};

struct Token {
  T type;
  std::string text;  // identifier, punctuation, or the decoded string
  Value value;       // numbers and chars
  std::vector<InterpPart> parts;
  std::uint32_t line, column;
};

// Throws Failure with ErrorKind::Parsing on a malformed token.
std::vector<Token> lex(std::string_view src, std::uint32_t line = 1, std::uint32_t column = 1);

}  // namespace velmoran::rhai::detail
