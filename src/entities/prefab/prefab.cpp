/*
 * Holds the prefab templates' logging: refused settings are reported once per process, spawns each
 * time.
 */
#include "entities/prefab/prefab.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "entities/log_target.h"
#include "utils/log.h"

namespace velmoran::entities::prefab {

void report_kept_value(EntityType kind, std::string_view message) {
  static std::mutex mutex;
  // Shared by all threads, since each thread's own build cache can meet the same refusal again.
  static std::set<std::pair<EntityType, std::string>> reported;
  {
    std::lock_guard lock(mutex);
    if (!reported.emplace(kind, std::string(message)).second) return;
  }
  // Logged after the lock is released, so slow output doesn't hold up other builders.
  VLOG_ERROR(kLogTarget, "{}: {}; the builder's value is kept", kind, message);
}

void trace_spawn(EntityType kind) { VLOG_TRACE(kLogTarget, "Entity spawned: {}", kind); }

}  // namespace velmoran::entities::prefab
