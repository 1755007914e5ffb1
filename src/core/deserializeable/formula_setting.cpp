#include "core/argconfig/config.h"
#include "core/deserializeable/formula.h"

namespace velmoran {

Expected<Formula> read_formula_setting(const Config& config, std::string_view key) {
  Expected<std::string> text = config.get_string(key);
  if (!text) return fail(text.error());
  Expected<Formula> formula = compile_formula(*text);
  if (!formula) return fail("Can't parse expression.");
  return formula;
}

}  // namespace velmoran
