#include "web_server/posts.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "modules/authentication/post_secrets.h"
#include "modules/network/ip_filter/ip_filter.h"
#include "utils/log.h"
#include "web_server/form.h"
#include "web_server/middleware.h"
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

// The client address a post is charged to, as the WebSocket admission
// charges its attempts: the peer, and the forwarded address a trusted proxy
// named when it differs.
struct PostSender {
  IpAddress peer;
  std::optional<IpAddress> resolution;
  std::optional<IpAddress> forwarded;
};

std::optional<PostSender> post_sender(const HttpRequest& request, const WebStateHandle& state) {
  if (!request.peer) return std::nullopt;
  PostSender sender{request.peer->ip, request_client_address(request, state.trusted_proxies), std::nullopt};
  if (sender.resolution && *sender.resolution != sender.peer) sender.forwarded = sender.resolution;
  return sender;
}

// Counts a wrong secret against the sender's address (enough of them ban its
// posts); the line is written now and then with the count since the last one.
// Neither the secret nor the other values go into the log.
void note_wrong_secret(const HttpRequest& request, const WebStateHandle& state, const std::optional<PostSender>& sender) {
  if (!state.ip_filter || !sender) return;
  const auto note = modules::network::ip_filter_wrong_secret(state.ip_filter, sender->peer, sender->forwarded);
  if (!note.log) return;
  const std::string real =
      sender->resolution ? fmt::format("Ok({})", to_string(*sender->resolution)) : std::string("Err(no client address)");
  VLOG_WARN(kRouterLogTarget, "Post with wrong secret: path={}, addr={}, real_ip={}, count={}", request.path(),
            to_string(sender->peer), real, note.count);
}

// Reads the request's form and, when it makes a record whose secret
// `accepted` takes, calls `send` with the web state and the values; a form
// that reads is answered 200 with an empty body whatever its secret.
// Otherwise answers the rejection and sends nothing. A post from an address
// banned for wrong secrets is answered 403 before its form is read; a post
// while `server.auth_secret` is empty is dropped unchecked (nothing to guess).
template <class Accepted, class Send>
void handle_form(const HttpRequest& request, const Respond& respond, const FormRecord& record, Accepted&& accepted,
                 Send&& send) {
  const WebState* state = request_state(request);
  const WebStateHandle* web = state != nullptr && *state ? state->get() : nullptr;
  const auto sender = web != nullptr ? post_sender(request, *web) : std::nullopt;
  if (web != nullptr && web->ip_filter && sender &&
      modules::network::ip_filter_secret_banned(web->ip_filter, sender->peer, sender->forwarded)) {
    respond(HttpResponse::text(403, "Banned"));
    return;
  }
  auto values = read_form(request.headers.get("content-type"), request.body, record, request.body_error);
  if (!values) {
    respond(HttpResponse::text(values.error().status, values.error().body));
    return;
  }
  if (web != nullptr && !web->auth_secret.empty()) {
    if (accepted(*web, *values)) {
      send(*web, std::move(values).value());
    } else {
      note_wrong_secret(request, *web, sender);
    }
  }
  respond(HttpResponse::empty(200));
}

// The administration posts carry `server.auth_secret` itself in field `at`.
auto secret_field(std::size_t at) {
  return [at](const WebStateHandle& state, const FormValues& values) {
    return wc::web_command_secret_accepted(state.auth_secret, values[at].value_or(std::string()));
  };
}

// A field the form reader guarantees (required): its value.
std::string take(FormValues& values, std::size_t i) { return std::move(values[i]).value_or(std::string()); }

void send_command(const WebStateHandle& state, wc::WebCommand command) {
  // A failed send means the game has no web command system left: nothing to tell.
  (void)state.web_commands.send(std::move(command));
}

}  // namespace

void request_reboot_handler(HttpRequest request, Respond respond) {
  handle_form(request, respond, kRequestRebootForm, secret_field(0), [](const WebStateHandle& state, FormValues values) {
    send_command(state, wc::RequestReboot{take(values, 0)});
  });
}

void set_status_handler(HttpRequest request, Respond respond) {
  handle_form(request, respond, kServerStatusForm, secret_field(1), [](const WebStateHandle& state, FormValues values) {
    send_command(state, wc::ServerStatus{std::move(values[0]), take(values, 1)});
  });
}

void cmd_handler(HttpRequest request, Respond respond) {
  handle_form(request, respond, kCheatForm, secret_field(1), [](const WebStateHandle& state, FormValues values) {
    send_command(state, wc::Cheat{take(values, 0), take(values, 1)});
  });
}

void auth_post_handler(HttpRequest request, Respond respond) {
  handle_form(
      request, respond, kAuthForm,
      [](const WebStateHandle& state, const FormValues& values) {
        return auth::auth_post_accepted(
            state.auth_secret, auth::AuthPost{auth::post::Proceed{values[0].value_or(""), values[1].value_or("")},
                                              values[2].value_or("")});
      },
      [](const WebStateHandle& state, FormValues values) {
        auth::AuthPost post{auth::post::Proceed{take(values, 0), take(values, 1)}, take(values, 2)};
        if (state.auth_posts.send(std::move(post))) {
          VLOG_ERROR(kRouterLogTarget, "Failed to send auth command: sending on a closed channel");
        }
      });
}

void repeat_auth_handler(HttpRequest request, Respond respond) {
  handle_form(
      request, respond, kRepeatAuthForm,
      [](const WebStateHandle& state, const FormValues& values) {
        return auth::auth_post_accepted(
            state.auth_secret, auth::AuthPost{auth::post::Repeat{values[0].value_or("")}, values[1].value_or("")});
      },
      [](const WebStateHandle& state, FormValues values) {
        (void)state.auth_posts.send(auth::AuthPost{auth::post::Repeat{take(values, 0)}, take(values, 1)});
      });
}

void kick_handler(HttpRequest request, Respond respond) {
  handle_form(
      request, respond, kKickForm,
      [](const WebStateHandle& state, const FormValues& values) {
        return auth::auth_post_accepted(
            state.auth_secret, auth::AuthPost{auth::post::Kick{values[0].value_or("")}, values[1].value_or("")});
      },
      [](const WebStateHandle& state, FormValues values) {
        (void)state.auth_posts.send(auth::AuthPost{auth::post::Kick{take(values, 0)}, take(values, 1)});
      });
}

}  // namespace velmoran::web_server
