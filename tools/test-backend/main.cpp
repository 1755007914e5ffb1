// velmoran-test-backend: a stand-in for the game's backend service on
// loopback, for development, the bot and the load benchmark. It answers the
// two requests the server makes of the backend:
//   GET /private/user/data?uid=ID  -> the account's private data, signed with
//                                    `server.private_data_secret`: premium
//                                    until 2099, nothing unlocked
//   GET /content/public/get_address_banned?address=A -> not banned
// and 404 to everything else. Accounts themselves live in the server's local
// store; this program keeps nothing.
//   velmoran-test-backend [--settings FOLDER] [--port PORT] [--print-backend-url]
//                         [-- SERVER ARGUMENTS...]
// It reads the settings as the server does; after `--` come the arguments
// the server is started with, whose --config-dir and --override files (and
// their environment variables) count here too, so that both read the same
// secrets. Arguments the server would refuse are ignored here: the server
// reports them itself. --print-backend-url prints `server.backend_url` as
// these settings give it, and exits.
// It listens on the host of `server.backend_url` when that is an IPv4
// loopback address (127.0.0.1 otherwise), on that URL's port unless --port
// says another; port 0 takes a free one. The line "listening on HOST:PORT"
// tells where it listens.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "backend_client/json_value.h"
#include "backend_client/private_data_fetch.h"
#include "core/argconfig/command_line.h"
#include "core/argconfig/config_loader.h"

namespace {

// The private data every account gets: a premium that lets it spawn.
constexpr std::string_view kPrivateData = R"({"premium_expire_date":"2099-01-01T00:00:00Z"})";
constexpr std::string_view kNotBanned = R"({"error":false,"code":0,"data":false})";
constexpr std::string_view kPrivateDataPath = "/private/user/data";
constexpr std::string_view kBanPath = "/content/public/get_address_banned";

std::optional<std::uint16_t> port_of(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The "HOST:PORT" of "http://HOST:PORT[/...]".
std::string_view authority_of_url(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  return url.substr(0, url.find('/'));
}

std::optional<std::uint16_t> port_of_url(std::string_view url) {
  const std::string_view authority = authority_of_url(url);
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return port_of(authority.substr(colon + 1));
}

// The URL's host when it is an IPv4 loopback address, else 127.0.0.1.
in_addr loopback_host_of_url(std::string_view url) {
  const std::string_view authority = authority_of_url(url);
  const std::string host(authority.substr(0, authority.rfind(':')));
  in_addr address{};
  if (::inet_pton(AF_INET, host.c_str(), &address) != 1 || (ntohl(address.s_addr) >> 24) != 127) {
    address.s_addr = htonl(INADDR_LOOPBACK);
  }
  return address;
}

std::string answer(int status, std::string_view body) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                     "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n";
  text.append(body);
  return text;
}

std::string respond_to(std::string_view request_line, const std::string& private_data_secret) {
  // "GET /path?query HTTP/1.1"
  const auto first_space = request_line.find(' ');
  const auto second_space = request_line.rfind(' ');
  if (first_space == std::string_view::npos || second_space <= first_space) return answer(404, "");
  const std::string_view method = request_line.substr(0, first_space);
  const std::string_view target = request_line.substr(first_space + 1, second_space - first_space - 1);
  const std::string_view path = target.substr(0, target.find('?'));
  if (method != "GET") return answer(404, "");
  if (path == kPrivateDataPath) {
    std::string body = R"({"data":{"data":)";
    velmoran::backend::append_json_string(body, kPrivateData);
    body += R"(,"signature":)";
    velmoran::backend::append_json_string(body,
                                          velmoran::backend::private_data_signature(kPrivateData, private_data_secret));
    body += "}}";
    return answer(200, body);
  }
  if (path == kBanPath) return answer(200, kNotBanned);
  return answer(404, "");
}

void serve(int connection, const std::string& secret) {
  timeval limit{5, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ::close(connection);
      return;
    }
    request.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string reply = respond_to(std::string_view(request).substr(0, request.find("\r\n")), secret);
  std::size_t sent = 0;
  while (sent < reply.size()) {
    const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(connection);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = "settings";
  std::optional<std::uint16_t> port;
  bool print_url = false;
  std::optional<std::vector<std::string>> overrides;
  std::optional<std::string> config_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--") {
      const std::vector<std::string> server_args(argv + i + 1, argv + argc);
      if (const auto server = velmoran::parse_command_line(server_args, velmoran::process_environment())) {
        if (server->present("override")) overrides = server->values("override");
        config_dir = server->value("config_dir");
      }
      break;
    }
    if (name == "--print-backend-url") {
      print_url = true;
    } else if (name == "--settings" && i + 1 < argc) {
      folder = argv[++i];
    } else if (name == "--port" && i + 1 < argc) {
      port = port_of(argv[++i]);
      if (!port) {
        std::cerr << "velmoran-test-backend: bad port\n";
        return 2;
      }
    } else {
      std::cerr << "usage: velmoran-test-backend [--settings FOLDER] [--port PORT] [--print-backend-url] "
                   "[-- SERVER ARGUMENTS...]\n";
      return 2;
    }
  }
  auto config =
      velmoran::load_configuration_from(folder, overrides, config_dir, velmoran::process_environment_variables());
  if (!config) {
    std::cerr << "velmoran-test-backend: can't read the settings in " << folder << ": " << config.error() << "\n";
    return 1;
  }
  const std::string url = config->get_string("server.backend_url").value_or(std::string());
  if (print_url) {
    std::printf("%s\n", url.c_str());
    return 0;
  }
  const std::string secret = config->get_string("server.private_data_secret").value_or(std::string());
  if (secret.empty()) {
    std::cerr << "velmoran-test-backend: server.private_data_secret is not set\n";
    return 1;
  }
  if (!port) port = port_of_url(url);
  if (!port) {
    std::cerr << "velmoran-test-backend: no port given and none in server.backend_url\n";
    return 1;
  }

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int reuse = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr = loopback_host_of_url(url);
  address.sin_port = htons(*port);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 128) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("velmoran-test-backend: listen");
    return 1;
  }
  char host[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
  std::printf("listening on %s:%u\n", host, static_cast<unsigned>(ntohs(address.sin_port)));
  std::fflush(stdout);
  std::signal(SIGPIPE, SIG_IGN);
  for (;;) {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    std::thread(serve, connection, secret).detach();
  }
}
