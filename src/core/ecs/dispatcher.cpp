#include "core/ecs/dispatcher.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "utils/parallelism.h"

namespace velmoran::ecs {

namespace {

// The cache lines of the next system's code asked for ahead: with fewer the
// idle tick slows, with more it gains nothing.
constexpr std::size_t kCodeLinesAhead = 8;

bool overlaps(const std::vector<AccessItem>& a, const std::vector<AccessItem>& b) {
  for (const AccessItem& x : a)
    for (const AccessItem& y : b)
      if (x.type == y.type) return true;
  return false;
}

}  // namespace

bool SystemAccess::conflicts_with(const SystemAccess& other) const {
  return overlaps(writes, other.writes) || overlaps(writes, other.reads) || overlaps(reads, other.writes);
}

// ---------------------------------------------------------------------------
// Worker pool: runs the groups of one stage. The caller posts a stage, takes
// part in running its groups and returns when all of them are done.

class Dispatcher::Pool {
 public:
  explicit Pool(std::size_t threads) {
    for (std::size_t t = 0; t < threads; ++t) {
      threads_.emplace_back([this, t] { work(t); });
    }
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> g(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& th : threads_) th.join();
  }
  std::size_t size() const { return threads_.size(); }

  // Runs job(k) for k in [0, count) on the workers and the calling thread.
  template <class Job>
  void run(std::size_t count, Job&& job) {
    Runner<Job> runner(job);
    {
      std::lock_guard<std::mutex> g(lock_);
      current_ = &runner;
      count_ = count;
      next_.store(0, std::memory_order_relaxed);
      pending_ = count;
      ++epoch_;
    }
    wake_.notify_all();
    drain();
    std::unique_lock<std::mutex> g(lock_);
    done_.wait(g, [&] { return pending_ == 0 && busy_ == 0; });
    current_ = nullptr;
  }

 private:
  struct RunnerBase {
    virtual void run(std::size_t k) = 0;
  };
  template <class Job>
  struct Runner final : RunnerBase {
    explicit Runner(Job& j) : job(j) {}
    void run(std::size_t k) override { job(k); }
    Job& job;
  };

  // Takes jobs until none are left. Called with the lock not held.
  void drain() {
    for (;;) {
      const std::size_t k = next_.fetch_add(1, std::memory_order_acq_rel);
      if (k >= count_) return;
      current_->run(k);
      std::lock_guard<std::mutex> g(lock_);
      if (--pending_ == 0) done_.notify_all();
    }
  }

  void work(std::size_t t) {
    const std::string name = "ecs-worker-" + std::to_string(t);
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
      wake_.wait(g, [&] { return stop_ || (epoch_ != seen && current_ != nullptr); });
      if (stop_) return;
      seen = epoch_;
      ++busy_;
      g.unlock();
      drain();
      g.lock();
      if (--busy_ == 0 && pending_ == 0) done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable wake_, done_;
  bool stop_ = false;
  std::uint64_t epoch_ = 0;
  RunnerBase* current_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::size_t pending_ = 0;
  std::size_t busy_ = 0;
};

// ---------------------------------------------------------------------------

DispatcherBuilder::DispatcherBuilder() = default;
DispatcherBuilder::~DispatcherBuilder() = default;
DispatcherBuilder::DispatcherBuilder(DispatcherBuilder&&) noexcept = default;
DispatcherBuilder& DispatcherBuilder::operator=(DispatcherBuilder&&) noexcept = default;

DispatcherBuilder& DispatcherBuilder::add_boxed(std::unique_ptr<SystemBox> system,
                                                const std::vector<std::string_view>& after) {
  const std::string_view name = system->name();
  Entry entry;
  for (const Entry& e : entries_)
    if (e.system->name() == name) throw std::logic_error("system registered twice: " + std::string(name));
  for (std::string_view dep : after) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.system->name() == dep; });
    if (it == entries_.end())
      throw std::logic_error("system " + std::string(name) + " depends on unknown system " + std::string(dep));
    entry.after.push_back(std::size_t(it - entries_.begin()));
  }
  entry.system = std::move(system);
  entries_.push_back(std::move(entry));
  return *this;
}

Dispatcher DispatcherBuilder::build(std::size_t worker_threads) {
  Dispatcher d;
  const std::size_t n = entries_.size();
  std::vector<std::size_t> stage_of(n), group_of(n);

  for (std::size_t s = 0; s < n; ++s) {
    // Everything s must follow: its dependencies and every earlier system it conflicts with.
    std::vector<std::size_t> before = entries_[s].after;
    const SystemAccess& acc = entries_[s].system->access();
    for (std::size_t p = 0; p < s; ++p)
      if (acc.conflicts_with(entries_[p].system->access())) before.push_back(p);

    if (before.empty()) {
      if (d.stages_.empty()) d.stages_.emplace_back();
      stage_of[s] = 0;
      group_of[s] = d.stages_[0].size();
      d.stages_[0].push_back({s});
      continue;
    }
    std::size_t latest = 0;
    for (std::size_t p : before) latest = std::max(latest, stage_of[p]);
    std::size_t group = group_of[before.front()];
    bool one_group = true;
    bool have_group = false;
    for (std::size_t p : before) {
      if (stage_of[p] != latest) continue;
      if (!have_group) {
        group = group_of[p];
        have_group = true;
      } else if (group_of[p] != group) {
        one_group = false;
      }
    }
    if (one_group) {
      stage_of[s] = latest;
      group_of[s] = group;
      d.stages_[latest][group].push_back(s);
    } else {
      const std::size_t st = latest + 1;
      if (d.stages_.size() <= st) d.stages_.resize(st + 1);
      stage_of[s] = st;
      group_of[s] = d.stages_[st].size();
      d.stages_[st].push_back({s});
    }
  }

  for (Entry& e : entries_) d.systems_.push_back(std::move(e.system));
  for (const auto& system : d.systems_) d.runs_.push_back({system->run_fn(), system.get()});
  entries_.clear();

  if (worker_threads == 0) {
    const unsigned cpus = available_parallelism();
    worker_threads = cpus > 1 ? cpus - 1 : 1;
  }
  // The pool's threads start with the first parallel run: a dispatcher that
  // only ever runs sequentially has none.
  d.worker_threads_ = worker_threads;
  return d;
}

// ---------------------------------------------------------------------------

Dispatcher::Dispatcher() = default;
Dispatcher::~Dispatcher() = default;
Dispatcher::Dispatcher(Dispatcher&&) noexcept = default;
Dispatcher& Dispatcher::operator=(Dispatcher&&) noexcept = default;

std::size_t Dispatcher::worker_threads() const { return worker_threads_; }

std::size_t Dispatcher::find(std::string_view name) const {
  for (std::size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i]->name() == name) return i;
  return systems_.size();
}

void Dispatcher::setup(World& world) {
  // Storages and default-constructible resources first, so that setup() finds
  // them; a resource with no default may be made by a system's own setup()
  // (the spatial hash makes its grid), so it is checked only afterwards.
  std::vector<std::pair<std::size_t, const AccessItem*>> missing;
  for (const Stage& stage : stages_)
    for (const Group& group : stage)
      for (std::size_t s : group) {
        const SystemAccess& acc = systems_[s]->access();
        for (const auto* list : {&acc.reads, &acc.writes})
          for (const AccessItem& item : *list)
            if (!item.ensure(world)) missing.emplace_back(s, &item);
      }
  for (const Stage& stage : stages_)
    for (const Group& group : stage)
      for (std::size_t s : group) systems_[s]->setup(world);
  for (const auto& [s, item] : missing)
    if (!item->ensure(world))
      throw std::logic_error("system " + std::string(systems_[s]->name()) + " needs resource " +
                             std::string(item->type_name) + ", which is missing and has no default");
  // The storages a system waits on exist now: they are among its declared ones.
  gates_.clear();
  for (std::size_t s = 0; s < systems_.size(); ++s) {
    Run& run = runs_[s];
    run.gate_begin = static_cast<std::uint32_t>(gates_.size());
    for (const AccessItem& item : systems_[s]->access().runs_if_any) {
      Gate gate;
      gate.type = item.type;
      if (item.component) gate.storage = world.storage_at(item.type);
      gates_.push_back(gate);
    }
    run.gate_end = static_cast<std::uint32_t>(gates_.size());
  }
}

void Dispatcher::dispose(World& world) {
  for (const Stage& stage : stages_)
    for (const Group& group : stage)
      for (std::size_t s : group) systems_[s]->dispose(world);
}

void Dispatcher::run_group(const Group& group, World& world) {
  const std::size_t count = group.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (k + 1 < count) {
      // The next system's first code and its box are asked for while this
      // one runs, so that they come from a nearer cache when it starts. The
      // linker lays out a system's call, its run and the body it times one
      // after the other (src/app/hot-functions.txt), so the first lines from
      // the call hold most of what a system with nothing to do runs; asked
      // for together, they arrive side by side instead of one miss after
      // the other.
      // A system that waits on inputs which are empty now will most likely
      // be passed over: its code is not asked for.
      const Run& next = runs_[group[k + 1]];
      if (next.gate_begin == next.gate_end || has_work(next.gate_begin, next.gate_end, world)) {
        const char* code = reinterpret_cast<const char*>(next.run);
        for (std::size_t line = 0; line < kCodeLinesAhead; ++line) __builtin_prefetch(code + 64 * line, 0, 2);
        __builtin_prefetch(next.box);
      }
    }
    const Run& call = runs_[group[k]];
    if (call.gate_begin != call.gate_end && !has_work(call.gate_begin, call.gate_end, world)) {
      if (skip_) skip_(group[k], world);
      continue;
    }
    if (observer_ != nullptr) [[unlikely]] {
      observer_(observer_context_, group[k], false);
      call.run(*call.box, world);
      observer_(observer_context_, group[k], true);
      continue;
    }
    call.run(*call.box, world);
  }
}

void Dispatcher::run_sequential(World& world) {
  for (const Stage& stage : stages_)
    for (const Group& group : stage) run_group(group, world);
}

void Dispatcher::run_parallel(World& world) {
  if (!pool_ && worker_threads_ > 0) pool_ = std::make_unique<Pool>(worker_threads_);
  for (const Stage& stage : stages_) {
    if (stage.size() == 1 || !pool_) {
      for (const Group& group : stage) run_group(group, world);
      continue;
    }
    std::exception_ptr first;
    std::mutex first_lock;
    pool_->run(stage.size(), [&](std::size_t k) {
      try {
        run_group(stage[k], world);
      } catch (...) {
        std::lock_guard<std::mutex> g(first_lock);
        if (!first) first = std::current_exception();
      }
    });
    if (first) std::rethrow_exception(first);
  }
}

}  // namespace velmoran::ecs
