#pragma once
// The process-wide counter of entity ids. Every entity that can be named from
// outside (by clients, scripts, messages) carries an id from here; ids are
// never handed out twice until the counter has run through its whole range.
#include <cstdint>

namespace velmoran::modules::id {

// The next id: 1 for the first call of the process. Safe from any thread.
std::uint64_t next_entity_id();

// For tests: puts the counter at `value` (the next call returns what follows it).
void set_entity_id_counter_for_test(std::uint64_t value);

// The step of the counter, exposed for tests: given the counter's value,
// returns the id to hand out, which is also the counter's new value.
std::uint64_t advance_entity_id(std::uint64_t counter);

}  // namespace velmoran::modules::id
