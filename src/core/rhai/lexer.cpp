#include "core/rhai/lexer.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "core/rhai/internal.h"

namespace velmoran::rhai::detail {
namespace {

struct Lexer {
  std::string_view s;
  std::size_t i = 0;
  std::uint32_t line, col;
  std::vector<Token> out;

  [[noreturn]] void error(const std::string& what) {
    Failure f{Error{ErrorKind::Parsing, what, line, col, {}}};
    throw f;
  }
  char peek(std::size_t k = 0) const { return i + k < s.size() ? s[i + k] : '\0'; }
  void advance() {
    if (s[i] == '\n') {
      ++line;
      col = 1;
    } else if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      ++col;
    }
    ++i;
  }

  // Reads one UTF-8 code point (the text is checked to be valid UTF-8 first).
  char32_t code_point() {
    auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    advance();
    for (int k = 1; k < n; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
      advance();
    }
    return cp;
  }

  char32_t escape() {
    advance();  // backslash
    if (i >= s.size()) error("unterminated string");
    char c = s[i];
    advance();
    switch (c) {
      case 'n': return '\n';
      case 't': return '\t';
      case 'r': return '\r';
      case '0': return '\0';
      case '\\': return '\\';
      case '"': return '"';
      case '\'': return '\'';
      case '`': return '`';
      case '$': return '$';
      case 'x':
      case 'u':
      case 'U': {
        int digits = c == 'x' ? 2 : c == 'u' ? 4 : 8;
        char32_t v = 0;
        for (int k = 0; k < digits; ++k) {
          char h = peek();
          int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (d < 0) error("invalid escape sequence");
          v = v * 16 + static_cast<char32_t>(d);
          advance();
        }
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) error("invalid character in escape sequence");
        return v;
      }
      default: error(std::string("invalid escape sequence \\") + c);
    }
  }

  void number(std::uint32_t l, std::uint32_t c) {
    std::size_t start = i;
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
      int base = peek(1) == 'x' ? 16 : peek(1) == 'o' ? 8 : 2;
      advance();
      advance();
      std::string digits;
      while (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_') {
        if (peek() != '_') digits += peek();
        advance();
      }
      std::uint64_t v = 0;
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
      if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        error("invalid number literal " + std::string(s.substr(start, i - start)));
      out.push_back({T::Int, {}, Value(static_cast<std::int64_t>(v)), {}, l, c});
      return;
    }
    std::string text;
    bool is_float = false;
    auto digits = [&] {
      while (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '_') {
        if (peek() != '_') text += peek();
        advance();
      }
    };
    digits();
    if (peek() == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
      is_float = true;
      text += '.';
      advance();
      digits();
    }
    if ((peek() == 'e' || peek() == 'E') &&
        (std::isdigit(static_cast<unsigned char>(peek(1))) ||
         ((peek(1) == '-' || peek(1) == '+') && std::isdigit(static_cast<unsigned char>(peek(2)))))) {
      is_float = true;
      text += 'e';
      advance();
      if (peek() == '-' || peek() == '+') {
        text += peek();
        advance();
      }
      digits();
    }
    if (std::isalpha(static_cast<unsigned char>(peek())) || peek() == '_')
      error("invalid number literal " + std::string(s.substr(start, i - start + 1)));
    if (is_float) {
      double d = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), d);
      if (r.ec != std::errc()) error("invalid number literal " + text);
      out.push_back({T::Float, {}, Value(d), {}, l, c});
    } else {
      std::int64_t v = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec != std::errc()) error("integer literal too large: " + text);
      out.push_back({T::Int, {}, Value(v), {}, l, c});
    }
  }

  void backtick(std::uint32_t l, std::uint32_t c) {
    advance();
    Token t{T::Interp, {}, {}, {}, l, c};
    std::string lit;
    std::uint32_t lit_line = line, lit_col = col;
    while (true) {
      if (i >= s.size()) error("unterminated string");
      char ch = s[i];
      if (ch == '`') {
        advance();
        break;
      }
      if (ch == '\\') {
        append_utf8(lit, escape());
      } else if (ch == '$' && peek(1) == '{') {
        if (!lit.empty()) t.parts.push_back({false, lit, lit_line, lit_col});
        lit.clear();
        advance();
        advance();
        std::uint32_t el = line, ec = col;
        std::size_t start = i;
        int depth = 1;
        while (true) {
          if (i >= s.size()) error("unterminated interpolation in string");
          char x = s[i];
          if (x == '{') ++depth;
          if (x == '}' && --depth == 0) break;
          if (x == '"' || x == '`') {  // skip a nested string
            char q = x;
            advance();
            while (i < s.size() && s[i] != q) {
              if (s[i] == '\\') advance();
              if (i < s.size()) advance();
            }
            if (i >= s.size()) error("unterminated string");
          }
          advance();
        }
        t.parts.push_back({true, std::string(s.substr(start, i - start)), el, ec});
        advance();
        lit_line = line;
        lit_col = col;
      } else {
        append_utf8(lit, code_point());
      }
    }
    if (!lit.empty() || t.parts.empty()) t.parts.push_back({false, lit, lit_line, lit_col});
    out.push_back(std::move(t));
  }

  void run() {
    static const char* puncts[] = {"<<=", ">>=", "**=", "..=", "...", "::", "=>", "==", "!=", "<=", ">=", "&&", "||",
                                   "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<", ">>", "**", "..", "#{",
                                   "??", "?.", "?[", "+", "-", "*", "/", "%", "=", "<", ">", "!", "&", "|", "^",
                                   "(", ")", "[", "]", "{", "}", ",", ";", ":", ".", "?", "@", "#", "~", "$"};
    while (true) {
      // white space and comments
      while (i < s.size()) {
        char ch = s[i];
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
          advance();
        } else if (ch == '/' && peek(1) == '/') {
          while (i < s.size() && s[i] != '\n') advance();
        } else if (ch == '/' && peek(1) == '*') {
          int depth = 0;
          do {
            if (i >= s.size()) error("unterminated comment");
            if (s[i] == '/' && peek(1) == '*') {
              ++depth;
              advance();
            } else if (s[i] == '*' && peek(1) == '/') {
              --depth;
              advance();
            }
            advance();
          } while (depth > 0);
        } else {
          break;
        }
      }
      std::uint32_t l = line, c = col;
      if (i >= s.size()) {
        out.push_back({T::End, {}, {}, {}, l, c});
        return;
      }
      char ch = s[i];
      if (std::isdigit(static_cast<unsigned char>(ch))) {
        number(l, c);
      } else if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
        std::size_t start = i;
        while (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_') advance();
        out.push_back({T::Ident, std::string(s.substr(start, i - start)), {}, {}, l, c});
      } else if (ch == '"') {
        advance();
        std::string text;
        while (true) {
          if (i >= s.size() || s[i] == '\n') error("unterminated string");
          if (s[i] == '"') break;
          if (s[i] == '\\') {
            if (peek(1) == '\n') {  // a line continuation
              advance();
              advance();
              while (peek() == ' ' || peek() == '\t') advance();
              continue;
            }
            append_utf8(text, escape());
          } else {
            append_utf8(text, code_point());
          }
        }
        advance();
        out.push_back({T::Str, std::move(text), {}, {}, l, c});
      } else if (ch == '`') {
        backtick(l, c);
      } else if (ch == '\'') {
        advance();
        if (i >= s.size()) error("unterminated character literal");
        char32_t cp = s[i] == '\\' ? escape() : code_point();
        if (peek() != '\'') error("invalid character literal");
        advance();
        out.push_back({T::Char, {}, Value::character(cp), {}, l, c});
      } else {
        bool found = false;
        for (const char* p : puncts) {
          std::size_t n = std::strlen(p);
          if (s.substr(i, n) == p) {
            for (std::size_t k = 0; k < n; ++k) advance();
            out.push_back({T::Punct, p, {}, {}, l, c});
            found = true;
            break;
          }
        }
        if (!found) {
          std::string bad;
          append_utf8(bad, code_point());
          error("unexpected character '" + bad + "'");
        }
      }
    }
  }
};

}  // namespace

std::vector<Token> lex(std::string_view src, std::uint32_t line, std::uint32_t column) {
  if (!is_valid_utf8(src)) {
    Failure f{Error{ErrorKind::Parsing, "script text is not valid UTF-8", 0, 0, {}}};
    throw f;
  }
  Lexer l{src, 0, line, column, {}};
  l.run();
  return std::move(l.out);
}

}  // namespace velmoran::rhai::detail
