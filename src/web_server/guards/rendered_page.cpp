#include "web_server/guards/rendered_page.h"

#include <utility>

namespace velmoran::web_server {

RenderedPage::RenderedPage(MonotonicClock clock) : clock_(or_steady_clock(std::move(clock))) {}

Expected<std::shared_ptr<const std::string>> RenderedPage::get(const Render& render) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (page_ && rendered_at_ && now >= *rendered_at_ && now - *rendered_at_ < kLifetime) return page_;
  Expected<std::string> text = render();
  if (!text) return fail(text.error());
  page_ = std::make_shared<const std::string>(std::move(*text));
  rendered_at_ = now;
  return page_;
}

}  // namespace velmoran::web_server
