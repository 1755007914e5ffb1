// The ban-list filter in front of the handlers: archive and WebSocket paths
// of banned addresses are refused, and so are two HTTP client programs.
#include <mutex>

#include "sharedio/blocking.h"
#include "utils/log.h"
#include "web_server/guards/ban_list.h"
#include "web_server/middleware.h"
#include "web_server/router.h"

namespace velmoran::web_server {

namespace {

// The middleware's own list, made at the first ban check.
struct LazyBanList {
  std::function<std::shared_ptr<AddressBanList>()> make;
  std::once_flag once;
  std::shared_ptr<AddressBanList> list;

  // Concurrent first callers wait here for a single make call. If make is empty or yields null,
  // the list stays null and later calls don't try again.
  AddressBanList* get() {
    std::call_once(once, [this] {
      if (make) list = make();
    });
    return list.get();
  }
};

void filter_user_agent(const sharedio::Service& inner, sharedio::HttpRequest request, sharedio::Respond respond) {
  if (user_agent_refused(request.headers.get("user-agent"))) {
    respond(sharedio::HttpResponse::empty(403));
    return;
  }
  inner(std::move(request), std::move(respond));
}

}  // namespace

// The services built from one layer share one lazy list, so they also share whatever the list
// remembers.
sharedio::Layer ban_list_middleware(std::function<std::shared_ptr<AddressBanList>()> make_list,
                                    TrustedProxies proxies) {
  auto lazy = std::make_shared<LazyBanList>();
  lazy->make = std::move(make_list);
  return [lazy, proxies](sharedio::Service inner) -> sharedio::Service {
    auto shared_inner = std::make_shared<const sharedio::Service>(std::move(inner));
    return [lazy, proxies, shared_inner](sharedio::HttpRequest request, sharedio::Respond respond) {
      // Other paths skip the address lookup but still pass the user-agent filter.
      if (!ban_check_applies_to_path(request.path())) {
        filter_user_agent(*shared_inner, std::move(request), std::move(respond));
        return;
      }
      const auto address = request_client_address(request, proxies);
      // Without a client address there is nothing to look up, so the list is not even created.
      AddressBanList* list = address ? lazy->get() : nullptr;
      if (!list) {
        filter_user_agent(*shared_inner, std::move(request), std::move(respond));
        return;
      }
      // The lookup may wait for the authentication service: off the I/O threads.
      auto text = std::make_shared<const std::string>(to_string(*address));
      auto outcome = std::make_shared<BanOutcome>(BanOutcome::Unknown);
      // The answer comes after this call has returned, so the request moves into shared storage;
      // request itself must not be used below.
      auto pending = std::make_shared<sharedio::HttpRequest>(std::move(request));
      const RuntimeHandle runtime = pending->runtime;
      sharedio::run_blocking_for(
          runtime, kBanLookupWait, [lazy, text, outcome] { *outcome = lazy->list->is_address_banned(*text); },
          [shared_inner, text, outcome, pending, respond = std::move(respond)](bool finished) {
            // finished is tested first, so outcome is read only for a completed lookup. A lookup
            // that ran out of time, or any outcome but Banned, goes on to the user-agent filter.
            if (finished && *outcome == BanOutcome::Banned) {
              VLOG_ERROR(kRouterLogTarget, "Addr banned in middleware: {}", *text);
              respond(sharedio::HttpResponse::empty(403));
              return;
            }
            // respond is const in this non-mutable lambda, so it is copied, while the request
            // behind pending can still be moved out.
            filter_user_agent(*shared_inner, std::move(*pending), respond);
          });
    };
  };
}

}  // namespace velmoran::web_server
