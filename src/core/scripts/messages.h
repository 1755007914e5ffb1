#pragma once
// Queued script calls. Systems and script functions put them into two world
// resources; the game loop takes them out after the dispatch and calls them
// (calls.h), the immediate ones in the same tick, the timed ones once `Time`
// total reaches their due time; what a tick's budget leaves runs in the
// next ticks, in order.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <boost/container/string.hpp>

#include "core/rhai/value.h"
#include "core/scripts/context.h"

namespace velmoran::core::scripts {

// The arguments of a queued call, in call order. Hooks and messages carry
// one, held inline: queuing a call allocates no argument list.
using ScriptArgs = boost::container::small_vector<rhai::Value, 1>;

// The name of a queued call's function. The hooks' names run to 18
// characters ("on_collision_enter"), past what std::string holds inline; this
// string holds 22, so queuing a hook allocates nothing.
using ScriptFunctionName = boost::container::string;

inline ScriptFunctionName script_function_name(std::string_view name) { return {name.data(), name.size()}; }

// One queued call: the function to call, its arguments in call order, the
// script. A hook (a collision, a chat line, a broadcast) is offered to every
// script it concerns, and a script that does not define the function is
// passed over without a word; any other call of a missing function is the
// script's mistake and is reported.
struct ScriptMessage {
  ScriptFunctionName function;
  ScriptArgs args;
  ScriptId script_id = 0;
  bool hook = false;
};

// Calls for the queued-call pass of this tick (when added before the pass
// takes them) or of the next one (when added during it).
struct ImmediateScriptCalls {
  // Beyond this many waiting calls a script's message is refused (a script
  // error): a handler that sends several messages on each call would else
  // grow the queue every pass until memory runs out. The systems' own calls
  // (hooks, broadcasts) are always queued.
  static constexpr std::size_t kMaxScriptEntries = 100'000;

  std::vector<ScriptMessage> messages;
  // Calls an earlier pass took but left for later ticks when its budget ran
  // out (calls.h); they count against kMaxScriptEntries too.
  std::size_t carried = 0;

  // Whether a script may queue one more call.
  bool has_room() const { return messages.size() + carried < kMaxScriptEntries; }
};

// Calls that wait for a time: (due time in seconds of `Time` total, call),
// in the order they were added.
struct TimedScriptCalls {
  // Beyond this many waiting calls a new one is refused (a script error).
  static constexpr std::size_t kMaxEntries = 100'000;

  std::vector<std::pair<double, ScriptMessage>> entries;
  // As ImmediateScriptCalls::carried: taken, waiting for a later tick's
  // pass, counted against kMaxEntries.
  std::size_t carried = 0;

  // False, adding nothing, when the queue is full.
  bool push(double due, ScriptMessage message) {
    if (entries.size() + carried >= kMaxEntries) return false;
    entries.emplace_back(due, std::move(message));
    return true;
  }
};

}  // namespace velmoran::core::scripts
