#pragma once
// Status charts: small in-memory time series for the status pages. A chart
// counts numbers under text keys during an open frame; once its interval has
// passed, a roll closes the frame into a history of at most `max_frames`
// frames stamped with the Unix time, dropping the oldest first.
//
// A chart is shared by the game loop, the systems, the authentication worker
// and the web server; each handle owns it jointly and every operation takes
// the chart's own lock. No operation holds two chart locks or any other lock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/text_hash.h"

namespace velmoran::charter {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Counters by key, looked up by any text without building a string.
using ChartCounters = std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>>;

struct ChartFrameData {
  ChartCounters data;
};

struct ChartFrame {
  ChartFrameData frame;
  std::uint64_t timestamp = 0;  // Unix seconds at which the frame was closed
};

// Most distinct keys an open frame holds; further new keys are counted
// together under kOverflowKey, so a chart keyed by something clients choose
// (addresses, path segments) stays bounded.
inline constexpr std::size_t kDefaultMaxKeysPerFrame = 256;
inline constexpr std::string_view kOverflowKey = "(other)";

struct Charter {
  std::deque<ChartFrame> frames;  // closed frames, oldest first
  std::chrono::nanoseconds interval{0};
  ChartCounters current;  // the open frame
  std::size_t max_frames = 0;
  std::chrono::system_clock::time_point last_roll;
  WallClock clock;  // the system wall clock unless a test gives another
  std::size_t max_keys = kDefaultMaxKeysPerFrame;  // distinct keys per open frame, the overflow key aside
  std::uint64_t frame_serial = 1;  // counts the open frames: a roll begins the next
};

// One chart behind its lock. Callers that roll under their own control
// (the game loop) lock `mutex` and call charter_roll on `chart`.
struct LockedCharter {
  std::mutex mutex;
  Charter chart;
};

using ChartHandle = std::shared_ptr<LockedCharter>;

ChartHandle charter_new(std::chrono::nanoseconds interval, std::size_t max_frames, WallClock clock = {});

// Adds n to the key's counter of the open frame (a new key starts at 0); wraps at the 64-bit limits.
// A new key arriving when the frame holds `max_keys` keys counts under kOverflowKey.
void charter_add(const ChartHandle& chart, std::string_view key, std::int64_t n);
// Sets the key's value in the open frame.
void charter_set(const ChartHandle& chart, std::string_view key, std::int64_t value);
// Takes the lock and rolls.
void charter_tick(const ChartHandle& chart);
// Closes the open frame when the interval has passed; the caller holds the chart's lock.
void charter_roll(Charter& chart);
// Adds or sets under keys that repeat on every call, for a caller that
// feeds a chart every tick (the game loop). It remembers where each key's
// counter of the open frame lives, so a steady caller neither hashes nor
// looks up a key until the frame rolls. Each slot stands for one key: give
// the same slot the same key every time, or `forget` first. The caller
// holds the chart's lock; the results are those of charter_add and
// charter_set.
//
// A writer made with a unit takes the amounts of `add` in 1/unit of a
// count (nanoseconds for a chart of milliseconds): it sums each slot's
// amounts over the open frame and converts the sum, so the frame's counter
// is its summed amount divided by the unit and rounded down, not a sum of
// each amount rounded down (which reads 0 for anything always under one
// unit). `set` takes whole counts either way.
class ChartWriter {
 public:
  ChartWriter() = default;
  explicit ChartWriter(std::int64_t unit) : unit_(unit > 1 ? unit : 1) {}

  void add(Charter& chart, std::size_t slot, std::string_view key, std::int64_t n);
  // Adds through the slot alone when it is known in this frame; false (and
  // nothing added) when the caller must give the key through `add`.
  bool add_known(Charter& chart, std::size_t slot, std::int64_t n);
  void set(Charter& chart, std::size_t slot, std::string_view key, std::int64_t value);
  // The slots stand for other keys from now on.
  void forget() {
    slots_.clear();
    rests_.clear();
  }

 private:
  // The slot's counter, when it points into this open frame of this chart.
  std::int64_t* known(const Charter& chart, std::size_t slot);
  void remember(std::size_t slot, std::int64_t* counter);
  // The whole counts that `n` more completes for the slot; the rest waits
  // for the slot's next amount in this frame.
  std::int64_t whole_counts(std::size_t slot, std::int64_t n);

  const Charter* chart_ = nullptr;
  std::uint64_t frame_ = 0;
  std::int64_t unit_ = 1;
  std::vector<std::int64_t*> slots_;
  std::vector<std::int64_t> rests_;  // by slot, in [0, unit): the amount not yet counted
};

// The closed frames and then the open frame as one compact JSON array:
// [{"frame":{"data":{"key":1}},"timestamp":1700000000},...]
std::string charter_snapshot(const ChartHandle& chart);

// Unix seconds (truncated) of a wall-clock reading; 0 before the epoch.
std::uint64_t unix_seconds(std::chrono::system_clock::time_point t);

}  // namespace velmoran::charter
