#pragma once
// "/metricset": the metric set as compact JSON, for outside monitoring.
#include "sharedio/http.h"

namespace velmoran::web_server {

// 200 "application/json" with the metric set's JSON form, written while its
// lock is held; 500 plain text with the writer's error should writing fail.
// Never changes the set.
void metricset_handler(sharedio::HttpRequest request, sharedio::Respond respond);

}  // namespace velmoran::web_server
