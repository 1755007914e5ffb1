#include "modules/script/api/common.h"

namespace velmoran::modules::script::api {

void add_entity_functions(FunctionList&, const ScriptTypes&) {}

}  // namespace velmoran::modules::script::api
