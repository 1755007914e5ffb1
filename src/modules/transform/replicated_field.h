#pragma once
// One field of a replicated component. `is_setted` says the field holds a
// value worth sending at all; `dirty` says it changed since the last send.
// Replication sends a field while it is dirty and clears the flag after.

namespace velmoran {

template <class T>
struct ReplicatedField {
  T value{};
  bool is_setted = false;
  bool dirty = false;

  // Writes a value and flags it for the next replication.
  void set(T v) {
    value = v;
    is_setted = true;
    dirty = true;
  }
  const T& get() const { return value; }
};

}  // namespace velmoran
