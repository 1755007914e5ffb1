// Request statistics: every request that reaches the rate-limit group is
// counted under the first segment of its path, refused ones included.
#include "web_server/middleware.h"

namespace velmoran::web_server {

namespace {

// "/net" → "net", "/ws/abc" → "ws", "/" → "", a path without "/" → "/".
std::string_view first_segment(std::string_view path) {
  const auto first = path.find('/');
  if (first == std::string_view::npos) return "/";
  const auto rest = path.substr(first + 1);
  return rest.substr(0, rest.find('/'));
}

}  // namespace

sharedio::Layer collect_request_stats(charter::ChartHandle requests_chart) {
  return [requests_chart](sharedio::Service inner) -> sharedio::Service {
    return [requests_chart, inner = std::move(inner)](sharedio::HttpRequest request, sharedio::Respond respond) {
      charter::charter_add(requests_chart, first_segment(request.path()), 1);
      charter::charter_tick(requests_chart);
      inner(std::move(request), std::move(respond));
    };
  };
}

}  // namespace velmoran::web_server
