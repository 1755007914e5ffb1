#pragma once
// The heap cells behind the shared value kinds (internal to the interpreter).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/rhai/value.h"

namespace velmoran::rhai::detail {

struct StringCell : Cell {
  explicit StringCell(std::string t) : text(std::move(t)) {}
  std::string text;
};
struct ArrayCell : Cell {
  explicit ArrayCell(Array a) : items(std::move(a)) {}
  Array items;
};
// A number no map has had before; a map takes a new one whenever it may
// change its entries (not only their values), so (cell, version) names one
// layout of one map for the whole process.
std::uint64_t next_map_version();
struct MapCell : Cell {
  explicit MapCell(Map m) : entries(std::move(m)), version(next_map_version()) {}
  MapCell(const MapCell& o) : Cell(), entries(o.entries), version(next_map_version()) {}
  Map entries;
  std::uint64_t version;
};
struct RangeCell : Cell {
  RangeCell(std::int64_t s, std::int64_t e, bool i, std::int64_t st) : start(s), end(e), inclusive(i), step(st) {}
  std::int64_t start, end;
  bool inclusive;
  std::int64_t step;  // never 0; only `range(from, to, step)` makes it other than 1
};
struct FnPtrCell : Cell {
  FnPtrCell(std::string n, Array c) : name(std::move(n)), curried(std::move(c)) {}
  std::string name;
  Array curried;
};
struct BlobCell : Cell {
  explicit BlobCell(Blob b) : bytes(std::move(b)) {}
  Blob bytes;
};
struct SharedCell : Cell {
  explicit SharedCell(std::shared_ptr<void> o) : object(std::move(o)) {}
  std::shared_ptr<void> object;
};

// The captured variables' cells of one engine, so that the cells a closure
// cycle keeps alive (a variable that holds a closure capturing it) can be
// found and freed: reference counts alone never free them.
struct RefCell;
struct RefRegistry {
  std::mutex lock;
  RefCell* head = nullptr;
  std::size_t live = 0;
  std::size_t created = 0;           // since the last collection
  std::size_t next_collection = 1024;
};
// The registry new cells join: the running engine's (set while it runs).
extern thread_local RefRegistry* current_refs;

struct RefCell : Cell {
  explicit RefCell(Value v);
  ~RefCell() override;
  Value value;
  RefRegistry* registry = nullptr;
  RefCell* prev = nullptr;
  RefCell* next = nullptr;
};

// Frees the cells of REG that only cycles among themselves keep alive;
// the caller runs no script of REG's engine meanwhile.
void collect_ref_cycles(RefRegistry& reg);
// Cells outliving their engine leave its registry.
void detach_refs(RefRegistry& reg);

}  // namespace velmoran::rhai::detail
