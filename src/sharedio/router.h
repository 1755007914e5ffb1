#pragma once
// A path router with per-route method sets, in the shape the web front needs:
// a request is first matched to its route (or to the fallback), then passes
// the layers wrapped around that route individually. A route pattern is an
// exact path, or a fixed prefix followed by "*name", which captures the whole
// rest of the path ("/" characters included, possibly empty).
#include <string>
#include <utility>
#include <vector>

#include "sharedio/http.h"

namespace velmoran::sharedio {

// Attached to a request that matched a route: the route's pattern ("/ws/*ticket").
struct MatchedPath {
  std::string pattern;
};

// The text a route's "*name" wildcard captured.
struct PathCapture {
  std::string name;
  std::string value;
};

// Handlers of one path by method. A GET handler also answers HEAD; the
// server then sends the head of its response without the body. Other methods
// get 405 with an "allow" header listing the route's methods.
class MethodRoute {
 public:
  static MethodRoute get(Service handler) { return MethodRoute().on("GET", std::move(handler)); }
  static MethodRoute post(Service handler) { return MethodRoute().on("POST", std::move(handler)); }
  MethodRoute&& on(std::string method, Service handler) &&;

  // Dispatches by method, answering 405 for the others.
  Service into_service() const;

 private:
  std::vector<std::pair<std::string, Service>> handlers_;
};

class Router {
 public:
  Router();

  Router& route(std::string pattern, const MethodRoute& methods);
  // Replaces the answer for unmatched paths (404 with an empty body by default).
  Router& fallback(Service service);
  // Wraps every route and the fallback; the last layer added is the outermost.
  Router& layer(const Layer& layer);
  // Wraps the routes only.
  Router& route_layer(const Layer& layer);

  // Matches, attaches MatchedPath (and PathCapture), calls the route's stack.
  Service into_service() const;

  std::size_t route_count() const { return routes_.size(); }

 private:
  struct Route {
    std::string pattern;
    std::string prefix;        // the fixed part
    std::string capture_name;  // empty for an exact path
    Service service;
  };
  std::vector<Route> routes_;
  Service fallback_;
};

}  // namespace velmoran::sharedio
