#pragma once
// A page rendered at most once a second: every request of that second (HEAD
// included) is answered with the same text, so a flood of requests for a
// status page costs one rendering a second instead of one each.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "utils/expected.h"
#include "web_server/guards/monotonic_clock.h"

namespace velmoran::web_server {

class RenderedPage {
 public:
  using Render = std::function<Expected<std::string>()>;
  static constexpr std::chrono::seconds kLifetime{1};

  explicit RenderedPage(MonotonicClock clock = {});

  // The text rendered less than a second ago, or the one `render` makes now,
  // kept for the second that follows. A rendering that fails is not kept: the
  // next request tries again. Concurrent callers wait for one rendering.
  Expected<std::shared_ptr<const std::string>> get(const Render& render);

 private:
  std::mutex mutex_;
  MonotonicClock clock_;
  std::optional<std::chrono::nanoseconds> rendered_at_;
  std::shared_ptr<const std::string> page_;
};

}  // namespace velmoran::web_server
