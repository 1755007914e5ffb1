#include "web_server/posts.h"

#include <array>
#include <utility>

#include "utils/log.h"
#include "web_server/form.h"
#include "web_server/router.h"

namespace velmoran::web_server {

using sharedio::HttpRequest;
using sharedio::HttpResponse;
using sharedio::Respond;

namespace {

namespace wc = core::web_command;
namespace auth = modules::authentication;

constexpr std::array<FormField, 1> kRequestRebootFields{{{"secret"}}};
constexpr std::array<FormField, 2> kServerStatusFields{{{"status", false}, {"secret"}}};
constexpr std::array<FormField, 2> kCheatFields{{{"command"}, {"secret"}}};
constexpr std::array<FormField, 3> kAuthFields{{{"request_token"}, {"user"}, {"secret"}}};
constexpr std::array<FormField, 2> kRepeatAuthFields{{{"request_token"}, {"secret"}}};
constexpr std::array<FormField, 2> kKickFields{{{"user"}, {"secret"}}};

constexpr FormRecord kRequestRebootForm{"velmoran::core::web_command::RequestReboot", kRequestRebootFields};
constexpr FormRecord kServerStatusForm{"velmoran::core::web_command::ServerStatus", kServerStatusFields};
constexpr FormRecord kCheatForm{"velmoran::core::web_command::Cheat", kCheatFields};
constexpr FormRecord kAuthForm{"velmoran::web_server::router::AuthForm", kAuthFields};
constexpr FormRecord kRepeatAuthForm{"velmoran::web_server::router::RepeatAuthForm", kRepeatAuthFields};
constexpr FormRecord kKickForm{"velmoran::web_server::router::KickForm", kKickFields};

// Reads the request's form and, when it makes a record, calls `send` with the
// web state and the values, then answers 200 with an empty body; otherwise
// answers the rejection and sends nothing.
template <class Send>
void handle_form(const HttpRequest& request, const Respond& respond, const FormRecord& record, Send&& send) {
  const WebState* state = request_state(request);
  auto values = read_form(request.headers.get("content-type"), request.body, record, request.body_error);
  if (!values) {
    respond(HttpResponse::text(values.error().status, values.error().body));
    return;
  }
  if (state != nullptr && *state) send(**state, std::move(values).value());
  respond(HttpResponse::empty(200));
}

// A field the form reader guarantees (required): its value.
std::string take(FormValues& values, std::size_t i) { return std::move(values[i]).value_or(std::string()); }

void send_command(const WebStateHandle& state, wc::WebCommand command) {
  // A failed send means the game has no web command system left: nothing to tell.
  (void)state.web_commands.send(std::move(command));
}

}  // namespace

void request_reboot_handler(HttpRequest request, Respond respond) {
  handle_form(request, respond, kRequestRebootForm, [](const WebStateHandle& state, FormValues values) {
    send_command(state, wc::RequestReboot{take(values, 0)});
  });
}

void set_status_handler(HttpRequest request, Respond respond) {
  handle_form(request, respond, kServerStatusForm, [](const WebStateHandle& state, FormValues values) {
    send_command(state, wc::ServerStatus{std::move(values[0]), take(values, 1)});
  });
}

void cmd_handler(HttpRequest request, Respond respond) {
  handle_form(request, respond, kCheatForm, [](const WebStateHandle& state, FormValues values) {
    send_command(state, wc::Cheat{take(values, 0), take(values, 1)});
  });
}

void auth_post_handler(HttpRequest request, Respond respond) {
  handle_form(request, respond, kAuthForm, [](const WebStateHandle& state, FormValues values) {
    auth::AuthPost post{auth::post::Proceed{take(values, 0), take(values, 1)}, take(values, 2)};
    if (state.auth_posts.send(std::move(post))) {
      VLOG_ERROR(kRouterLogTarget, "Failed to send auth command: sending on a closed channel");
    }
  });
}

void repeat_auth_handler(HttpRequest request, Respond respond) {
  handle_form(request, respond, kRepeatAuthForm, [](const WebStateHandle& state, FormValues values) {
    (void)state.auth_posts.send(auth::AuthPost{auth::post::Repeat{take(values, 0)}, take(values, 1)});
  });
}

void kick_handler(HttpRequest request, Respond respond) {
  handle_form(request, respond, kKickForm, [](const WebStateHandle& state, FormValues values) {
    (void)state.auth_posts.send(auth::AuthPost{auth::post::Kick{take(values, 0)}, take(values, 1)});
  });
}

}  // namespace velmoran::web_server
