#include "core/argconfig/config.h"
#include "core/argconfig/settings_reader.h"
#include "core/deserializeable/formula.h"

namespace velmoran {

Expected<Formula> read_formula_setting(const Config& config, std::string_view key) {
  Expected<std::string> text = config.get_string(key);
  if (!text) return fail(text.error());
  Expected<Formula> formula = compile_formula(*text);
  if (!formula) return fail("Can't parse expression.");
  return formula;
}

void read_value(const Config& config, const std::string& key, Formula& out) {
  if (auto formula = read_formula_setting(config, key)) {
    out = std::move(*formula);
  } else {
    settings::refuse_when_strict(config, key, "a formula that compiles");
  }
}

}  // namespace velmoran
