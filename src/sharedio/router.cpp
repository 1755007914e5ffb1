#include "sharedio/router.h"

#include <memory>

namespace velmoran::sharedio {

MethodRoute&& MethodRoute::on(std::string method, Service handler) && {
  handlers_.emplace_back(std::move(method), std::move(handler));
  return std::move(*this);
}

Service MethodRoute::into_service() const {
  std::string allow;
  auto table = handlers_;
  for (const auto& [method, handler] : handlers_) {
    if (!allow.empty()) allow += ',';
    allow += method;
    if (method == "GET") allow += ",HEAD";
  }
  return [table = std::move(table), allow = std::move(allow)](HttpRequest request, Respond respond) {
    for (const auto& [method, handler] : table) {
      if (request.method == method || (method == "GET" && request.method == "HEAD")) {
        handler(std::move(request), std::move(respond));
        return;
      }
    }
    HttpResponse response = HttpResponse::empty(405);
    response.headers.set("allow", allow);
    respond(std::move(response));
  };
}

Router::Router() : fallback_([](HttpRequest, Respond respond) { respond(HttpResponse::empty(404)); }) {}

Router& Router::route(std::string pattern, const MethodRoute& methods) {
  Route route;
  const auto star = pattern.find('*');
  if (star == std::string::npos) {
    route.prefix = pattern;
  } else {
    route.prefix = pattern.substr(0, star);
    route.capture_name = pattern.substr(star + 1);
  }
  route.pattern = std::move(pattern);
  route.service = methods.into_service();
  routes_.push_back(std::move(route));
  return *this;
}

Router& Router::fallback(Service service) {
  fallback_ = std::move(service);
  return *this;
}

Router& Router::layer(const Layer& layer) {
  route_layer(layer);
  fallback_ = layer(std::move(fallback_));
  return *this;
}

Router& Router::route_layer(const Layer& layer) {
  for (auto& route : routes_) route.service = layer(std::move(route.service));
  return *this;
}

Service Router::into_service() const {
  auto routes = std::make_shared<const std::vector<Route>>(routes_);
  return [routes, fallback = fallback_](HttpRequest request, Respond respond) {
    const std::string_view path = request.path();
    // Exact paths win over wildcards, so "/" never swallows other paths.
    const Route* matched = nullptr;
    for (const auto& route : *routes) {
      if (route.capture_name.empty() && path == route.prefix) {
        matched = &route;
        break;
      }
    }
    if (!matched) {
      for (const auto& route : *routes) {
        if (!route.capture_name.empty() && path.substr(0, route.prefix.size()) == route.prefix) {
          matched = &route;
          break;
        }
      }
    }
    if (!matched) {
      fallback(std::move(request), std::move(respond));
      return;
    }
    request.extensions.insert(MatchedPath{matched->pattern});
    if (!matched->capture_name.empty()) {
      request.extensions.insert(PathCapture{matched->capture_name, std::string(path.substr(matched->prefix.size()))});
    }
    matched->service(std::move(request), std::move(respond));
  };
}

}  // namespace velmoran::sharedio
