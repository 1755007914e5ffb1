#pragma once
// Arithmetic formulas from the settings (experience curves, stat growth).
// A formula is compiled once into flat postfix code and then evaluated many
// times against names that the evaluating code supplies; evaluation does not
// allocate.
//
// Language:
//   numbers      12, 0.5, .5, 1e3, 2.5E-2 (decimal)
//   names        [A-Za-z_][A-Za-z0-9_]*, at most 64 characters; a bare name is a
//                variable, name(a, b, ...) a function call; both are answered by
//                the caller's namespace at evaluation time
//   operators    unary + -; binary ^ (power, right-associative), * / % (remainder),
//                + -; unary minus binds looser than ^ (-2^2 = -4), tighter than *
//   built-ins    int(x) (toward zero), ceil, floor, abs, sign (-1, 0, 1), log(x)
//                (base 10) or log(base, x), round(x) (halves away from zero) or
//                round(modulus, x), min(...) and max(...) (one or more arguments,
//                NaN arguments ignored), e(), pi(), sin, cos, tan, asin, acos,
//                atan, sinh, cosh, tanh, asinh, acosh, atanh
// Limits: a text of at most 4096 bytes, parentheses (grouping or call) nested at
// most 32 deep, at most 64 values (numbers, names, calls, groups and unary
// signs) and 64 sub-expressions (the whole formula, each group, each call
// argument). A formula beyond a limit does not compile.
//
// Arithmetic is IEEE 64-bit: division by zero gives an infinity (or NaN for
// 0/0), overflow gives an infinity, NaN propagates. None of these is an error.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "utils/expected.h"

namespace velmoran {

class Config;

inline constexpr std::size_t kFormulaMaxBytes = 4096;
inline constexpr std::size_t kFormulaMaxDepth = 32;
inline constexpr std::size_t kFormulaMaxValues = 64;
inline constexpr std::size_t kFormulaMaxSubExpressions = 64;
inline constexpr std::size_t kFormulaMaxNameLength = 64;

// A non-owning reference to the caller's namespace: answers a name with the
// call's arguments (empty for a variable) with a number, or with no value.
class FormulaNames {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cv_t<F>, FormulaNames>)
  FormulaNames(F& names)  // NOLINT: implicit by design, a view like std::function_ref
      : object_(static_cast<const void*>(&names)),
        call_([](const void* object, std::string_view name, std::span<const double> args) -> std::optional<double> {
          return (*static_cast<F*>(const_cast<void*>(object)))(name, args);
        }) {}

  std::optional<double> operator()(std::string_view name, std::span<const double> args) const {
    return call_(object_, name, args);
  }

 private:
  const void* object_;
  std::optional<double> (*call_)(const void*, std::string_view, std::span<const double>);
};

class Formula {
 public:
  enum class Op : std::uint8_t { Const, Name, CallName, Builtin, Neg, Add, Sub, Mul, Div, Mod, Pow };
  struct Instruction {
    Op op;
    std::uint8_t argc;    // arguments of a call
    std::uint16_t index;  // constant, name or built-in index
  };

  // The formula as written.
  const std::string& source() const { return source_; }

  // Evaluates with the caller's namespace: `names(name, args)` returns
  // std::optional<double>. A name left without a value is an evaluation error.
  template <class F>
  Expected<double> evaluate(F&& names) const {
    return evaluate_with(FormulaNames(names));
  }
  // Evaluates with no names available.
  Expected<double> evaluate() const;

  Expected<double> evaluate_with(FormulaNames names) const;

 private:
  friend Expected<Formula> compile_formula(std::string_view text);

  std::string source_;
  std::vector<Instruction> code_;
  std::vector<double> constants_;
  std::vector<std::string> names_;
};

// Compiles a formula text within the limits above, or returns the parser's error.
Expected<Formula> compile_formula(std::string_view text);

// Reads the text at `key` and compiles it. A missing key or a value that is not
// text returns the configuration's error; a text that does not compile returns
// "Can't parse expression.".
Expected<Formula> read_formula_setting(const Config& config, std::string_view key);
// The settings readers' form: `out` takes the formula only when its text compiles.
void read_value(const Config& config, const std::string& key, Formula& out);

// A formula result as a signed 32-bit integer: NaN gives 0, values beyond the
// range saturate, others are truncated toward zero.
std::int32_t formula_result_to_i32(double value);

}  // namespace velmoran
