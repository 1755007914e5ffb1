#pragma once
// One storage per component kind, with its membership bit set.
//
// Access by Entity checks that the entity is alive (a stale handle whose index
// now belongs to another entity finds nothing); access by index does not and
// is meant for joins and for tracking systems that work on indices.
//
// Change tracking (components with `ecs_tracked = true`): the storage writes a
// ComponentEvent with the entity index on its change channel
//   - inserted: insert() on an entity that did not have the component;
//   - modified: insert() on an entity that already had it (the value is
//     replaced), every get_mut()/get_mut_index() that finds the component,
//     every element a join hands out through a mutable term (also when the
//     caller then leaves it unchanged), and flag_modified();
//   - removed: remove() of a present component, and the world's maintenance
//     for every component of a dying entity.
// set_emit_modified(false) stops all "modified" events, replacements included
// (bulk writes that the trackers must not see, or that the writer flags itself
// with flag_modified); "inserted" and "removed" are always written. Events are only stored while
// the channel has readers.
//
// Pointers and references to components stay valid until the next insert or
// remove on the same storage (dense storages: until an insert beyond the
// current capacity; sparse storages: any insert or remove).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ecs/bitset.h"
#include "core/ecs/component.h"
#include "core/ecs/entities.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"

namespace velmoran::ecs {

// What the world needs of every storage, whatever its component kind.
class StorageBase {
 public:
  explicit StorageBase(const Entities* entities) : entities_(entities) {}
  virtual ~StorageBase() = default;
  StorageBase(const StorageBase&) = delete;
  StorageBase& operator=(const StorageBase&) = delete;

  const BitSet& mask() const { return mask_; }
  std::size_t size() const { return size_; }
  // A component, or a change event some reader has not read: what the
  // dispatcher looks at for a system that waits on this kind (RunsIfAny).
  bool holds_anything() const { return size_ != 0 || events_.has_unread(); }
  bool contains_index(std::uint32_t index) const { return mask_.contains(index); }
  bool contains(Entity e) const { return mask_.contains(e.index) && entities_->is_alive(e); }

  // Removes the components of the given indices (entities that died), writing
  // "removed" events in ascending index order.
  virtual void remove_indices(const BitSet& indices) = 0;
  // Drops change events that every reader has read: one call, the same for
  // every storage, that returns at once where there is no event.
  void trim_events() { events_.trim(); }
  virtual std::string_view component_name() const = 0;

 protected:
  const Entities* entities_;
  BitSet mask_;
  std::size_t size_ = 0;
  EventChannel<ComponentEvent> events_;
  // A byte that is 0 only while holds_anything() is false: whoever finds the
  // storage holding nothing may clear it, and the storage sets it again at
  // its next insert, the one way back to holding something (every change
  // event is about a component, so none comes while the storage is empty
  // and its events are read). The world keeps the bytes of all its storages
  // side by side (World::occupancy_at): the dispatcher reads those of many
  // empty kinds in a few cache lines instead of one line of each storage.
  // Atomic, as systems of parallel groups that both wait on the kind may
  // clear it together. Held in the storage itself until a world gives it a
  // place in its table; 1 (perhaps holding something) until someone looks.
  std::atomic<std::uint8_t>* occupancy_ = &own_occupancy_;

 private:
  friend class World;
  std::atomic<std::uint8_t> own_occupancy_{1};
};

template <Component T>
class Storage final : public StorageBase {
 public:
  static constexpr StorageKind kind = T::ecs_storage;
  static constexpr bool tracked = is_tracked<T>();

  explicit Storage(const Entities* entities) : StorageBase(entities) {}
  ~Storage() override {
    clear_all();
    if constexpr (kind == StorageKind::dense) ::operator delete(data_, std::align_val_t(alignof(T)));
  }

  // ---- reading ----
  const T* get(Entity e) const { return contains(e) ? &ref(e.index) : nullptr; }
  const T* get_index(std::uint32_t index) const { return mask_.contains(index) ? &ref(index) : nullptr; }
  // Asks the processor to bring the first cache line of the index's component
  // in ahead of its use, for walks whose next steps are known; nothing when
  // the index has none. It reads only the storage's own index arrays.
  void prefetch_index(std::uint32_t index) const {
    if (mask_.contains(index)) __builtin_prefetch(&ref(index));
  }

  // ---- writing ----
  // Flags "modified" when it finds the component (see above).
  T* get_mut(Entity e) { return contains(e) ? &touch(e.index) : nullptr; }
  T* get_mut_index(std::uint32_t index) { return mask_.contains(index) ? &touch(index) : nullptr; }

  // Stores `value` for a live entity, replacing a present one. False (nothing
  // stored) when the entity is not alive.
  bool insert(Entity e, T value) {
    if (!entities_->is_alive(e)) return false;
    insert_index(e.index, std::move(value));
    return true;
  }

  // Inserts without the alive check, for code that has just checked or
  // created the entity.
  T& insert_index(std::uint32_t index, T value) {
    if (mask_.contains(index)) {
      T& slot = touch(index);
      slot = std::move(value);
      return slot;
    }
    T& slot = place(index, std::move(value));
    mask_.add(index);
    ++size_;
    occupancy_->store(1, std::memory_order_relaxed);
    emit(ComponentEventKind::inserted, index);
    return slot;
  }

  // Removes and returns the component; nothing when the entity is not alive
  // or has none.
  std::optional<T> remove(Entity e) {
    if (!contains(e)) return std::nullopt;
    return remove_index(e.index);
  }
  std::optional<T> remove_index(std::uint32_t index) {
    if (!mask_.remove(index)) return std::nullopt;
    --size_;
    std::optional<T> out = take(index);
    emit(ComponentEventKind::removed, index);
    return out;
  }

  // Removes every component (one "removed" event each, ascending).
  void clear() {
    BitSet all = mask_;
    remove_indices(all);
  }

  // ---- change tracking ----
  void set_emit_modified(bool on) { emit_modified_ = on; }
  bool emit_modified() const { return emit_modified_; }
  // Writes a "modified" event for the entity (if it has the component), also
  // while set_emit_modified(false).
  void flag_modified(Entity e) {
    if (contains(e)) emit(ComponentEventKind::modified, e.index);
  }

  ReaderId register_reader() {
    static_assert(tracked, "this component's storage does not track changes (ecs_tracked)");
    return events_.register_reader();
  }
  void unregister_reader(ReaderId& reader) { events_.unregister_reader(reader); }
  // Events since the reader's last read, oldest first. Valid until the next
  // change of this storage.
  std::span<const ComponentEvent> read_events(ReaderId reader) const {
    static_assert(tracked, "this component's storage does not track changes (ecs_tracked)");
    return events_.read(reader);
  }
  const EventChannel<ComponentEvent>& channel() const { return events_; }

  // ---- world hooks ----
  void remove_indices(const BitSet& indices) override {
    const std::size_t n = indices.word_count() < mask_.word_count() ? indices.word_count() : mask_.word_count();
    const std::uint64_t* iw = indices.words();
    for (std::size_t w = 0; w < n; ++w) {
      std::uint64_t bits = iw[w] & mask_.words()[w];
      while (bits) {
        const std::uint32_t i = std::uint32_t((w << 6) + std::countr_zero(bits));
        bits &= bits - 1;
        mask_.remove(i);
        --size_;
        destroy_at_index(i);
        emit(ComponentEventKind::removed, i);
      }
    }
  }
  std::string_view component_name() const override { return type_name<T>(); }

  // ---- join access (no checks; the index must be in mask()) ----
  const T& ref(std::uint32_t index) const {
    if constexpr (kind == StorageKind::dense)
      return data_[index];
    else if constexpr (kind == StorageKind::sparse)
      return values_[slot_of_[index]];
    else
      return instance_;
  }
  T& ref(std::uint32_t index) {
    return const_cast<T&>(static_cast<const Storage*>(this)->ref(index));
  }
  // Raw arrays for joins: dense - values by index; sparse - slot by index and
  // values by slot. Valid until the next insert or remove.
  T* dense_values() { return data_; }
  const T* dense_values() const { return data_; }
  const std::uint32_t* sparse_slots() const { return slot_of_.data(); }
  T* sparse_values() { return values_.data(); }
  void flag_index(std::uint32_t index) {
    if constexpr (tracked)
      if (emit_modified_) events_.write(ComponentEvent{ComponentEventKind::modified, index});
  }
  // Mutable access that flags "modified" as get_mut does.
  T& touch(std::uint32_t index) {
    if constexpr (tracked)
      if (emit_modified_) events_.write(ComponentEvent{ComponentEventKind::modified, index});
    return ref(index);
  }

 private:
  void emit(ComponentEventKind what, std::uint32_t index) {
    if constexpr (tracked) events_.write(ComponentEvent{what, index});
  }

  T& place(std::uint32_t index, T&& value) {
    if constexpr (kind == StorageKind::dense) {
      if (index >= capacity_) grow(index + 1);
      return *::new (static_cast<void*>(data_ + index)) T(std::move(value));
    } else if constexpr (kind == StorageKind::sparse) {
      if (index >= slot_of_.size()) slot_of_.resize(std::size_t(index) + 1 + slot_of_.size() / 2);
      slot_of_[index] = std::uint32_t(values_.size());
      owner_.push_back(index);
      values_.push_back(std::move(value));
      return values_.back();
    } else {
      return instance_;
    }
  }

  std::optional<T> take(std::uint32_t index) {
    if constexpr (kind == StorageKind::dense) {
      std::optional<T> out(std::move(data_[index]));
      data_[index].~T();
      return out;
    } else if constexpr (kind == StorageKind::sparse) {
      const std::uint32_t s = slot_of_[index];
      std::optional<T> out(std::move(values_[s]));
      erase_slot(s);
      return out;
    } else {
      return T{};
    }
  }

  void destroy_at_index(std::uint32_t index) {
    if constexpr (kind == StorageKind::dense)
      data_[index].~T();
    else if constexpr (kind == StorageKind::sparse)
      erase_slot(slot_of_[index]);
  }

  void erase_slot(std::uint32_t s) {
    const std::uint32_t last = std::uint32_t(values_.size() - 1);
    if (s != last) {
      values_[s] = std::move(values_[last]);
      owner_[s] = owner_[last];
      slot_of_[owner_[s]] = s;
    }
    values_.pop_back();
    owner_.pop_back();
  }

  void grow(std::size_t needed) {
    std::size_t cap = capacity_ < 64 ? 64 : capacity_ * 2;
    while (cap < needed) cap *= 2;
    T* fresh = static_cast<T*>(::operator new(cap * sizeof(T), std::align_val_t(alignof(T))));
    if (data_) {
      mask_.for_each([&](std::uint32_t i) {
        ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
        data_[i].~T();
      });
      ::operator delete(data_, std::align_val_t(alignof(T)));
    }
    data_ = fresh;
    capacity_ = cap;
  }

  void clear_all() {
    if constexpr (kind == StorageKind::dense) {
      if constexpr (!std::is_trivially_destructible_v<T>) mask_.for_each([&](std::uint32_t i) { data_[i].~T(); });
    }
    mask_.clear();
    size_ = 0;
  }

  // dense
  T* data_ = nullptr;
  std::size_t capacity_ = 0;
  // sparse
  std::vector<std::uint32_t> slot_of_;  // index -> slot in values_ (valid where mask_ is set)
  std::vector<std::uint32_t> owner_;    // slot -> index
  std::vector<T> values_;
  // tag: the one value handed out for every member
  [[no_unique_address]] std::conditional_t<kind == StorageKind::tag, T, char> instance_{};

  bool emit_modified_ = true;
};

}  // namespace velmoran::ecs
