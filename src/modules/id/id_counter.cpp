#include "modules/id/id_counter.h"

#include <limits>
#include <mutex>

#include "utils/log.h"

namespace velmoran::modules::id {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::id";

struct Counter {
  std::mutex lock;
  std::uint64_t value = 0;
};

Counter& counter() {
  static Counter c;
  return c;
}

}  // namespace

std::uint64_t advance_entity_id(std::uint64_t value) {
  if (value < std::numeric_limits<std::uint64_t>::max()) return value + 1;
  // The whole range is used up; a plain increment would wrap to 0. The
  // counter restarts at half its range: those ids were handed out half a
  // range ago, far from both the start-up entities (lowest ids) and the
  // newest ones (highest ids), so they are the least likely to be in use.
  VLOG_WARN(kLogTarget, "ID is in overflow state, half it");
  return value >> 1;
}

std::uint64_t next_entity_id() {
  Counter& c = counter();
  std::lock_guard guard(c.lock);
  c.value = advance_entity_id(c.value);
  return c.value;
}

void set_entity_id_counter_for_test(std::uint64_t value) {
  Counter& c = counter();
  std::lock_guard guard(c.lock);
  c.value = value;
}

}  // namespace velmoran::modules::id
