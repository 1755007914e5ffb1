#pragma once
// How many threads can run at once for this process: the CPUs of its affinity
// mask (taskset, cpusets), else the machine's hardware threads, at least 1.
// Thread pools are sized by it, so that a server pinned to two cores runs two
// runtime workers rather than one per core of the machine.
#include <sched.h>

#include <thread>

namespace velmoran {

inline unsigned available_parallelism() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? hw : 1;
}

}  // namespace velmoran
