#include "web_server/metricset_handler.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "modules/metricset/components.h"
#include "web_server/router.h"

namespace velmoran::web_server {

using sharedio::HttpRequest;
using sharedio::HttpResponse;
using sharedio::Respond;

void metricset_handler(HttpRequest request, Respond respond) {
  const WebState* state = request_state(request);
  if (!state || !(*state)->metric_set) {
    respond(HttpResponse::empty(500));
    return;
  }
  modules::metricset::LockedMetricSet& metric_set = *(*state)->metric_set;
  HttpResponse response;
  {
    std::lock_guard lock(metric_set.mutex);
    try {
      std::string body;
      modules::metricset::write_server_metrics(metric_set.set, body);
      response.status = 200;
      response.headers.set("content-type", "application/json");
      response.body = std::move(body);
    } catch (const std::exception& error) {
      response = HttpResponse::text(500, error.what());
    }
  }
  respond(std::move(response));
}

}  // namespace velmoran::web_server
