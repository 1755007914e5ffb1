#pragma once
// The dispatcher: systems registered under unique names with the names of the
// systems they must run after, built into stages of groups.
//
// Building (rules kept by build()):
//   1. a system starts only after every system of its dependency list;
//   2. two conflicting systems (one writes what the other reads or writes)
//      never run at the same time, and the one registered first runs first;
//   3. each system goes as early as 1 and 2 allow. When everything it must
//      follow in the latest such stage sits in one group, it joins the end of
//      that group (the group runs its systems one after another); otherwise it
//      opens a new group in the next stage.
// Running: run_sequential() runs stages, groups and systems in order on the
// calling thread; run_parallel() runs the groups of one stage side by side on
// the worker pool (the calling thread takes part) and the stages one after
// another. An exception thrown by a system ends its group; the stage finishes
// its other groups and the first exception is rethrown to the caller. A
// system with a RunsIfAny list (system.h) whose inputs are all empty when its
// turn comes is passed over: the skip hook is called in its place.
//
//   ecs::DispatcherBuilder b;
//   b.add(NetworkConnectionsSystem(config));
//   b.add(NetworkSpawnSystem(config), {"network_connections"});
//   ecs::Dispatcher d = b.build();
//   d.setup(world);                 // once, before the first run
//   d.run_parallel(world);          // once per tick
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ecs/system.h"
#include "core/ecs/world.h"

namespace velmoran::ecs {

// A registered system behind a box; each tick the dispatcher runs it through
// the function run_fn() gave it once.
class SystemBox {
 public:
  // Runs the boxed system: what the dispatcher calls every tick, without a
  // virtual call (see Dispatcher::runs_).
  using RunFn = void (*)(SystemBox&, World&);

  virtual ~SystemBox() = default;
  virtual std::string_view name() const = 0;
  virtual const SystemAccess& access() const = 0;
  virtual void setup(World& world) = 0;
  virtual void run(World& world) = 0;
  virtual void dispose(World& world) = 0;
  // The function the dispatcher calls for run(), asked for once.
  virtual RunFn run_fn() const {
    return [](SystemBox& box, World& world) { box.run(world); };
  }
};

template <System S>
class SystemHolder final : public SystemBox {
 public:
  explicit SystemHolder(S&& system) : system_(std::move(system)), access_(access_of<S>()) {}
  std::string_view name() const override { return S::name; }
  const SystemAccess& access() const override { return access_; }
  void setup(World& world) override {
    if constexpr (requires { system_.setup(world); }) system_.setup(world);
  }
  void run(World& world) override { system_.run(world); }
  RunFn run_fn() const override {
    return [](SystemBox& box, World& world) { static_cast<SystemHolder&>(box).system_.run(world); };
  }
  void dispose(World& world) override {
    if constexpr (requires { system_.dispose(world); }) system_.dispose(world);
  }
  S& get() { return system_; }

 private:
  S system_;
  SystemAccess access_;
};

class Dispatcher;

class DispatcherBuilder {
 public:
  DispatcherBuilder();
  ~DispatcherBuilder();
  DispatcherBuilder(DispatcherBuilder&&) noexcept;
  DispatcherBuilder& operator=(DispatcherBuilder&&) noexcept;

  // Registers a system under S::name. Throws std::logic_error when the name is
  // taken or a dependency is not registered yet.
  template <System S>
  DispatcherBuilder& add(S system, std::initializer_list<std::string_view> after = {}) {
    return add_boxed(std::make_unique<SystemHolder<S>>(std::move(system)), std::vector<std::string_view>(after));
  }
  DispatcherBuilder& add_boxed(std::unique_ptr<SystemBox> system, const std::vector<std::string_view>& after);

  // Builds the stages. worker_threads: the pool's extra threads; 0 picks the
  // process's available CPUs minus one (at least one). The pool starts with
  // the first parallel run.
  Dispatcher build(std::size_t worker_threads = 0);

 private:
  struct Entry {
    std::unique_ptr<SystemBox> system;
    std::vector<std::size_t> after;  // positions of dependencies
  };
  std::vector<Entry> entries_;
};

class Dispatcher {
 public:
  // stage -> group -> positions of systems in registration order
  using Group = std::vector<std::size_t>;
  using Stage = std::vector<Group>;

  Dispatcher();
  ~Dispatcher();
  Dispatcher(Dispatcher&&) noexcept;
  Dispatcher& operator=(Dispatcher&&) noexcept;

  // Once, before the first run, with exclusive access: registers every declared
  // component storage, inserts every declared resource that is missing and has
  // a default value, then runs each system's setup() in stage order. Throws
  // std::logic_error naming the system and type when a declared resource is
  // missing and has no default.
  void setup(World& world);
  void run_sequential(World& world);
  void run_parallel(World& world);
  void run(World& world, bool parallel) { parallel ? run_parallel(world) : run_sequential(world); }
  // Runs each system's dispose() in stage order.
  void dispose(World& world);
  // Called, with the system's position, in place of the run() of a system
  // whose RunsIfAny inputs are all empty in this tick; from the thread that
  // would have run it.
  using SkipHook = std::function<void(std::size_t position, World& world)>;
  void on_skip(SkipHook hook) { skip_ = std::move(hook); }
  // Called just before and just after the run() of each system that runs,
  // with its position, from the thread that runs it; none by default. For
  // measuring systems one by one (the world tick benchmark counts each one's
  // allocations with it).
  using RunObserver = void (*)(void* context, std::size_t position, bool after);
  void observe_runs(RunObserver observer, void* context) {
    observer_ = observer;
    observer_context_ = context;
  }

  const std::vector<Stage>& stages() const { return stages_; }
  std::size_t system_count() const { return systems_.size(); }
  SystemBox& system(std::size_t position) { return *systems_[position]; }
  std::string_view system_name(std::size_t position) const { return systems_[position]->name(); }
  // Position of a system by dispatcher name, or system_count() when unknown.
  std::size_t find(std::string_view name) const;
  // The registered system of type S (its first registration), or nullptr.
  template <System S>
  S* get() {
    for (auto& s : systems_)
      if (auto* h = dynamic_cast<SystemHolder<S>*>(s.get())) return &h->get();
    return nullptr;
  }
  std::size_t worker_threads() const;

 private:
  friend class DispatcherBuilder;
  class Pool;

  void run_group(const Group& group, World& world);

  // One input of a system's RunsIfAny, found at setup: a component storage
  // (never replaced once registered), or an event channel looked up by type
  // number each time, as a resource can be replaced.
  // A storage is looked at through its occupancy byte first: one found
  // holding nothing has it cleared, and is not read again until an insert
  // sets it, so the many kinds an idle tick finds empty cost a few lines of
  // the world's byte table rather than a line of each storage.
  struct Gate {
    const StorageBase* storage = nullptr;
    std::uint32_t type = 0;  // the storage's kind, or the channel's type
  };
  bool has_work(std::uint32_t gate_begin, std::uint32_t gate_end, const World& world) const {
    for (std::uint32_t g = gate_begin; g < gate_end; ++g) {
      const Gate& gate = gates_[g];
      if (gate.storage != nullptr) {
        std::atomic<std::uint8_t>& occupancy = world.occupancy_at(gate.type);
        if (occupancy.load(std::memory_order_relaxed) == 0) continue;
        if (gate.storage->holds_anything()) return true;
        occupancy.store(0, std::memory_order_relaxed);
      } else if (world.channel_holds_events(gate.type)) {
        return true;
      }
    }
    return false;
  }

  // The tick's calls, by position: the function that runs each system's type
  // and its box. An idle tick enters some two hundred systems whose code and
  // data have left the caches since the last one; with the function at
  // hand, fetching a system's code no longer waits for its box and then its
  // virtual table to arrive first.
  struct Run {
    SystemBox::RunFn run = nullptr;
    SystemBox* box = nullptr;
    // The system's inputs in gates_; none for a system that runs every tick.
    std::uint32_t gate_begin = 0;
    std::uint32_t gate_end = 0;
  };
  std::vector<std::unique_ptr<SystemBox>> systems_;
  std::vector<Run> runs_;
  std::vector<Gate> gates_;
  SkipHook skip_;
  RunObserver observer_ = nullptr;
  void* observer_context_ = nullptr;
  std::vector<Stage> stages_;
  std::size_t worker_threads_ = 0;
  std::unique_ptr<Pool> pool_;
};

}  // namespace velmoran::ecs
