// The status pages: a rendering reads the page's template from the working
// directory and fills it with the JSON texts of the page's charts; each page
// is rendered at most once a second and shared by the requests of that second.
#include <array>
#include <span>
#include <string>

#include "utils/html_template.h"
#include "utils/panic.h"
#include "web_server/router.h"

namespace velmoran::web_server {

namespace {

constexpr std::string_view kTextHtml = "text/html; charset=utf-8";

struct PageChart {
  std::string_view placeholder;
  charter::ChartHandle WebStateHandle::*chart;
};

constexpr std::array<PageChart, 2> kPerfCharts = {{
    {"performance", &WebStateHandle::performance_chart},
    {"memory", &WebStateHandle::memory_chart},
}};

constexpr std::array<PageChart, 5> kNetCharts = {{
    {"counts", &WebStateHandle::counts_chart},
    {"sizes", &WebStateHandle::sizes_chart},
    {"players", &WebStateHandle::players_chart},
    {"requests", &WebStateHandle::requests_chart},
    {"auth", &WebStateHandle::auth_chart},
}};

void serve_status_page(const sharedio::HttpRequest& request, const sharedio::Respond& respond, RenderedPage& cache,
                       std::string_view template_path, std::span<const PageChart> charts) {
  const WebState* state = request_state(request);
  auto page = cache.get([&]() -> Expected<std::string> {
    TemplateValues values;
    for (const PageChart& page_chart : charts) {
      // Each snapshot takes and releases its chart's lock by itself. The text
      // goes into a <script type="application/json"> block, so it is escaped
      // for that place: chart keys may carry request paths sent from outside.
      const charter::ChartHandle* chart = state && *state ? &((**state).*page_chart.chart) : nullptr;
      values.emplace(page_chart.placeholder,
                     chart && *chart ? json_for_script_block(charter::charter_snapshot(*chart)) : std::string());
    }
    return fill_template(std::string(template_path), values);
  });
  if (!page) {
    // The request's task fails: reported like any failed task, no answer,
    // the connection closes, and the server goes on.
    report_panic(page.error());
    respond(sharedio::HttpResponse::abandon());
    return;
  }
  sharedio::HttpResponse response;
  response.status = 200;
  response.headers.set("content-type", std::string(kTextHtml));
  response.shared_body = std::move(*page);
  respond(std::move(response));
}

}  // namespace

sharedio::Service perf_page(std::shared_ptr<RenderedPage> cache) {
  return [cache = std::move(cache)](sharedio::HttpRequest request, sharedio::Respond respond) {
    serve_status_page(request, respond, *cache, kPerfPageTemplate, kPerfCharts);
  };
}

sharedio::Service net_status_page(std::shared_ptr<RenderedPage> cache) {
  return [cache = std::move(cache)](sharedio::HttpRequest request, sharedio::Respond respond) {
    serve_status_page(request, respond, *cache, kNetPageTemplate, kNetCharts);
  };
}

}  // namespace velmoran::web_server
