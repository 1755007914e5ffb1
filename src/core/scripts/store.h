#pragma once
// The script store: turns script texts into registered scripts of a context
// and removes them again. Every operation runs with the script context lock
// held by the caller.
//
// A script text (as a ScriptComponent carries it) that begins with "@" names
// a script file, looked up as the name itself, then under the current map's
// "maps/<map>/scripts/", then under "scripts/"; any other text is the source.
#include <optional>
#include <string>
#include <string_view>

#include "core/scripts/context.h"
#include "utils/expected.h"

namespace velmoran::core::scripts {

// The first of FILE_NAME, "maps/<MAP_NAME>/scripts/<FILE_NAME>" and
// "scripts/<FILE_NAME>" that exists (a folder counts); nothing when none does.
std::optional<std::string> resolve_script_path(std::string_view file_name, std::string_view map_name);

// Reads the file at PATH whole and compiles it. A missing file, a read error
// or text that is not UTF-8 fails with that error, and no id is issued.
Expected<ScriptId> load_entity_script(ScriptContext& context, const std::string& path);

// Issues the next id (a failed compilation uses one up too), compiles SOURCE
// and registers it under that id: its function names, an empty scope and a
// state object holding only "engine". The top level is never run. A compile
// error changes nothing else.
Expected<ScriptId> compile_script(ScriptContext& context, std::string_view source);

// Registers a script text of either form: a file text ("@" and a name) is
// looked up for MAP_NAME and loaded, found or not (a name found nowhere fails
// with the error of reading it as it is); any other text is compiled.
Expected<ScriptId> register_script_text(ScriptContext& context, std::string_view text, std::string_view map_name);

// Registers the file text TEXT again under a new id, after removing the
// script of OLD_ID. On failure OLD_ID stays removed: the entity has no
// working script until a later reload succeeds.
Expected<ScriptId> reload_script_file(ScriptContext& context, ScriptId old_id, std::string_view text,
                                      std::string_view map_name);

// Whether TEXT names a script file (and so takes part in a reload).
bool is_script_file_text(std::string_view text);

// Removes everything the context keeps for ID; an unknown id changes nothing.
void unregister_entity_script(ScriptContext& context, ScriptId id);

// Whether the script of ID defines a function of exactly that name, with any
// number of parameters.
bool script_has_function(const ScriptContext& context, ScriptId id, std::string_view name);

}  // namespace velmoran::core::scripts
