#include "core/deserializeable/formula.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>


namespace velmoran {
namespace {

enum class Builtin : std::uint8_t {
  Int, Ceil, Floor, Abs, Sign, Log, Round, Min, Max, E, Pi,
  Sin, Cos, Tan, Asin, Acos, Atan, Sinh, Cosh, Tanh, Asinh, Acosh, Atanh,
};

struct BuiltinInfo {
  std::string_view name;
  Builtin id;
  std::uint8_t min_args;
  std::uint8_t max_args;  // kUnbounded: any number from min_args
};

constexpr std::uint8_t kUnbounded = 255;

constexpr std::array<BuiltinInfo, 23> kBuiltins{{
    {"int", Builtin::Int, 1, 1},       {"ceil", Builtin::Ceil, 1, 1},   {"floor", Builtin::Floor, 1, 1},
    {"abs", Builtin::Abs, 1, 1},       {"sign", Builtin::Sign, 1, 1},   {"log", Builtin::Log, 1, 2},
    {"round", Builtin::Round, 1, 2},   {"min", Builtin::Min, 1, kUnbounded},
    {"max", Builtin::Max, 1, kUnbounded},                              {"e", Builtin::E, 0, 0},
    {"pi", Builtin::Pi, 0, 0},         {"sin", Builtin::Sin, 1, 1},     {"cos", Builtin::Cos, 1, 1},
    {"tan", Builtin::Tan, 1, 1},       {"asin", Builtin::Asin, 1, 1},   {"acos", Builtin::Acos, 1, 1},
    {"atan", Builtin::Atan, 1, 1},     {"sinh", Builtin::Sinh, 1, 1},   {"cosh", Builtin::Cosh, 1, 1},
    {"tanh", Builtin::Tanh, 1, 1},     {"asinh", Builtin::Asinh, 1, 1}, {"acosh", Builtin::Acosh, 1, 1},
    {"atanh", Builtin::Atanh, 1, 1},
}};

const BuiltinInfo* find_builtin(std::string_view name) {
  for (const BuiltinInfo& b : kBuiltins) {
    if (b.name == name) return &b;
  }
  return nullptr;
}

// Values pushed never exceed the value limit, so this stack always suffices.
constexpr std::size_t kStackSize = kFormulaMaxValues;

double round_half_away(double x) { return std::round(x); }

double apply_builtin(Builtin id, std::span<const double> a) {
  switch (id) {
    case Builtin::Int: return std::trunc(a[0]);
    case Builtin::Ceil: return std::ceil(a[0]);
    case Builtin::Floor: return std::floor(a[0]);
    case Builtin::Abs: return std::fabs(a[0]);
    case Builtin::Sign:
      if (std::isnan(a[0])) return a[0];
      return a[0] > 0 ? 1.0 : (a[0] < 0 ? -1.0 : 0.0);
    case Builtin::Log:
      if (a.size() == 1) return std::log10(a[0]);
      return std::log(a[1]) / std::log(a[0]);
    case Builtin::Round:
      if (a.size() == 1) return round_half_away(a[0]);
      return round_half_away(a[1] / a[0]) * a[0];
    case Builtin::Min: {
      double m = a[0];
      for (double v : a.subspan(1)) m = std::fmin(m, v);
      return m;
    }
    case Builtin::Max: {
      double m = a[0];
      for (double v : a.subspan(1)) m = std::fmax(m, v);
      return m;
    }
    case Builtin::E: return std::numbers::e;
    case Builtin::Pi: return std::numbers::pi;
    case Builtin::Sin: return std::sin(a[0]);
    case Builtin::Cos: return std::cos(a[0]);
    case Builtin::Tan: return std::tan(a[0]);
    case Builtin::Asin: return std::asin(a[0]);
    case Builtin::Acos: return std::acos(a[0]);
    case Builtin::Atan: return std::atan(a[0]);
    case Builtin::Sinh: return std::sinh(a[0]);
    case Builtin::Cosh: return std::cosh(a[0]);
    case Builtin::Tanh: return std::tanh(a[0]);
    case Builtin::Asinh: return std::asinh(a[0]);
    case Builtin::Acosh: return std::acosh(a[0]);
    case Builtin::Atanh: return std::atanh(a[0]);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

using Op = Formula::Op;
using Instruction = Formula::Instruction;

// Recursive descent over the text, emitting postfix code as it goes. Only
// parentheses recurse, so the depth limit bounds the native stack too.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::string error;
  std::vector<Instruction> code;
  std::vector<double> constants;
  std::vector<std::string> names;

  bool parse() {
    if (!expression()) return false;
    skip_space();
    if (pos_ < text_.size()) return fail_at(fmt::format("unexpected character '{}'", text_[pos_]));
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  std::size_t values_ = 0;
  std::size_t sub_expressions_ = 0;

  bool fail_at(std::string message) {
    error = fmt::format("{} at byte {}", message, pos_);
    return false;
  }

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  bool peek(char c) {
    skip_space();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  void emit(Op op, std::uint8_t argc = 0, std::uint16_t index = 0) { code.push_back({op, argc, index}); }

  bool count_value() {
    if (++values_ > kFormulaMaxValues) return fail_at(fmt::format("more than {} values", kFormulaMaxValues));
    return true;
  }

  bool expression() {
    if (++sub_expressions_ > kFormulaMaxSubExpressions) {
      return fail_at(fmt::format("more than {} sub-expressions", kFormulaMaxSubExpressions));
    }
    if (!product()) return false;
    while (true) {
      skip_space();
      if (pos_ >= text_.size()) return true;
      const char c = text_[pos_];
      if (c != '+' && c != '-') return true;
      ++pos_;
      if (!product()) return false;
      emit(c == '+' ? Op::Add : Op::Sub);
    }
  }

  bool product() {
    if (!signed_power()) return false;
    while (true) {
      skip_space();
      if (pos_ >= text_.size()) return true;
      const char c = text_[pos_];
      if (c != '*' && c != '/' && c != '%') return true;
      ++pos_;
      if (!signed_power()) return false;
      emit(c == '*' ? Op::Mul : (c == '/' ? Op::Div : Op::Mod));
    }
  }

  // Leading unary signs; returns whether the value is negated, or nothing on error.
  std::optional<bool> signs() {
    bool negate = false;
    while (true) {
      skip_space();
      if (pos_ >= text_.size() || (text_[pos_] != '-' && text_[pos_] != '+')) return negate;
      if (!count_value()) return std::nullopt;
      if (text_[pos_] == '-') negate = !negate;
      ++pos_;
    }
  }

  // signs primary (^ signs primary)*, right-associative, each exponent's signs
  // applying to the whole rest of the chain: a ^ -b ^ c = a ^ (-(b ^ c)).
  // Parsed in a loop: all primaries are emitted first, then the operators from
  // the right.
  bool signed_power() {
    const std::optional<bool> outer = signs();
    if (!outer) return false;
    if (!primary()) return false;
    std::array<bool, kFormulaMaxValues + 1> negate_exponent{};
    std::size_t exponents = 0;
    while (peek('^')) {
      ++pos_;
      const std::optional<bool> negate = signs();
      if (!negate) return false;
      if (!primary()) return false;
      negate_exponent[exponents++] = *negate;  // primaries are counted values, so this stays in bounds
    }
    for (std::size_t i = exponents; i-- > 0;) {
      if (negate_exponent[i]) emit(Op::Neg);
      emit(Op::Pow);
    }
    if (*outer) emit(Op::Neg);
    return true;
  }

  bool primary() {
    skip_space();
    if (pos_ >= text_.size()) return fail_at("unexpected end of formula");
    if (!count_value()) return false;
    const char c = text_[pos_];
    if (c == '(') {
      if (!enter()) return false;
      ++pos_;
      if (!expression()) return false;
      if (!peek(')')) return fail_at("missing ')'");
      ++pos_;
      --depth_;
      return true;
    }
    if (is_digit(c) || c == '.') return number();
    if (is_name_start(c)) return name();
    return fail_at(fmt::format("unexpected character '{}'", c));
  }

  bool enter() {
    if (++depth_ > kFormulaMaxDepth) return fail_at(fmt::format("nesting deeper than {}", kFormulaMaxDepth));
    return true;
  }

  bool number() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    }
    if (pos_ - start == 1 && text_[start] == '.') {
      pos_ = start;
      return fail_at("a number needs a digit");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      std::size_t p = pos_ + 1;
      if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
      if (p < text_.size() && is_digit(text_[p])) {
        while (p < text_.size() && is_digit(text_[p])) ++p;
        pos_ = p;
      }
    }
    const std::string_view literal = text_.substr(start, pos_ - start);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (ec == std::errc::result_out_of_range) {
      // Too large becomes an infinity, too small zero, as IEEE arithmetic would.
      const std::size_t e = literal.find_first_of("eE");
      const bool tiny = e != std::string_view::npos && e + 1 < literal.size() && literal[e + 1] == '-';
      value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc() || end != literal.data() + literal.size()) {
      pos_ = start;
      return fail_at("malformed number");
    }
    return push_constant(value);
  }

  bool push_constant(double value) {
    constants.push_back(value);
    emit(Op::Const, 0, static_cast<std::uint16_t>(constants.size() - 1));
    return true;
  }

  bool name() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    if (word.size() > kFormulaMaxNameLength) {
      pos_ = start;
      return fail_at(fmt::format("a name is longer than {} characters", kFormulaMaxNameLength));
    }
    if (!peek('(')) {
      emit(Op::Name, 0, intern(word));
      return true;
    }
    if (!enter()) return false;
    ++pos_;
    std::size_t argc = 0;
    if (peek(')')) {
      ++pos_;
    } else {
      while (true) {
        if (!expression()) return false;
        ++argc;
        if (peek(',')) {
          ++pos_;
          continue;
        }
        if (peek(')')) {
          ++pos_;
          break;
        }
        return fail_at("expected ',' or ')'");
      }
    }
    --depth_;
    // Arguments are sub-expressions, so argc stays within the sub-expression limit.
    if (const BuiltinInfo* builtin = find_builtin(word)) {
      if (argc < builtin->min_args || (builtin->max_args != kUnbounded && argc > builtin->max_args)) {
        pos_ = start;
        return fail_at(fmt::format("wrong number of arguments ({}) for {}", argc, word));
      }
      emit(Op::Builtin, static_cast<std::uint8_t>(argc), static_cast<std::uint16_t>(builtin->id));
      return true;
    }
    emit(Op::CallName, static_cast<std::uint8_t>(argc), intern(word));
    return true;
  }

  std::uint16_t intern(std::string_view word) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == word) return static_cast<std::uint16_t>(i);
    }
    names.emplace_back(word);
    return static_cast<std::uint16_t>(names.size() - 1);
  }
};

}  // namespace

Expected<Formula> compile_formula(std::string_view text) {
  if (text.size() > kFormulaMaxBytes) {
    return fail(fmt::format("the formula is {} bytes long, more than {}", text.size(), kFormulaMaxBytes));
  }
  Parser parser(text);
  if (!parser.parse()) return fail(std::move(parser.error));
  Formula formula;
  formula.source_ = std::string(text);
  formula.code_ = std::move(parser.code);
  formula.constants_ = std::move(parser.constants);
  formula.names_ = std::move(parser.names);
  return formula;
}

Expected<double> Formula::evaluate() const {
  auto none = [](std::string_view, std::span<const double>) -> std::optional<double> { return std::nullopt; };
  return evaluate_with(FormulaNames(none));
}

Expected<double> Formula::evaluate_with(FormulaNames names) const {
  std::array<double, kStackSize> stack;
  std::size_t top = 0;  // number of values on the stack
  for (const Instruction& in : code_) {
    switch (in.op) {
      case Op::Const:
        stack[top++] = constants_[in.index];
        break;
      case Op::Name:
      case Op::CallName: {
        const std::span<const double> args(stack.data() + top - in.argc, in.argc);
        const std::optional<double> value = names(names_[in.index], args);
        if (!value) return fail(fmt::format("the name \"{}\" has no value", names_[in.index]));
        top -= in.argc;
        stack[top++] = *value;
        break;
      }
      case Op::Builtin: {
        const std::span<const double> args(stack.data() + top - in.argc, in.argc);
        const double value = apply_builtin(static_cast<Builtin>(in.index), args);
        top -= in.argc;
        stack[top++] = value;
        break;
      }
      case Op::Neg:
        stack[top - 1] = -stack[top - 1];
        break;
      default: {
        const double b = stack[--top];
        double& a = stack[top - 1];
        switch (in.op) {
          case Op::Add: a = a + b; break;
          case Op::Sub: a = a - b; break;
          case Op::Mul: a = a * b; break;
          case Op::Div: a = a / b; break;
          case Op::Mod: a = std::fmod(a, b); break;
          case Op::Pow: a = std::pow(a, b); break;
          default: break;
        }
        break;
      }
    }
  }
  return stack[0];
}

std::int32_t formula_result_to_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace velmoran
