#pragma once
// A stand-in HTTP/1.1 service on 127.0.0.1 at a port the kernel picks: it
// takes one connection at a time, records every request and answers each with
// a fixed status and a short body, closing the connection. For tests of
// clients that post to an outside service (the server list).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace velmoran::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class FakeHttpService {
 public:
  explicit FakeHttpService(int status = 200) : status_(status) {
    socket_ = listen_on_loopback(16);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeHttpService() {
    stop_ = true;
    thread_.join();
    if (socket_.fd >= 0) ::close(socket_.fd);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(socket_.port) + path;
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd poll_fd{socket_.fd, POLLIN, 0};
      if (::poll(&poll_fd, 1, 20) <= 0) continue;
      const int connection = ::accept(socket_.fd, nullptr, nullptr);
      if (connection < 0) continue;
      handle(connection);
      ::close(connection);
    }
  }

  void handle(int connection) {
    std::string data;
    char buffer[4096];
    std::size_t header_end = std::string::npos;
    std::size_t content_length = 0;
    for (;;) {
      if (header_end != std::string::npos && data.size() >= header_end + 4 + content_length) break;
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      data.append(buffer, static_cast<std::size_t>(n));
      if (header_end == std::string::npos && (header_end = data.find("\r\n\r\n")) != std::string::npos) {
        content_length = parse_head(data.substr(0, header_end)).content_length;
      }
    }
    RecordedRequest request = parse_head(data.substr(0, header_end)).request;
    request.body = data.substr(header_end + 4, content_length);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(request));
    }
    const std::string reply =
        "HTTP/1.1 " + std::to_string(status_) + " Status\r\nContent-Length: 5\r\nConnection: close\r\n\r\nreply";
    ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  struct Head {
    RecordedRequest request;
    std::size_t content_length = 0;
  };
  static Head parse_head(const std::string& head) {
    Head out;
    std::size_t line_end = head.find("\r\n");
    const std::string start = head.substr(0, line_end);
    out.request.method = start.substr(0, start.find(' '));
    out.request.path = start.substr(start.find(' ') + 1, start.rfind(' ') - start.find(' ') - 1);
    while (line_end != std::string::npos && line_end < head.size()) {
      const std::size_t next = head.find("\r\n", line_end + 2);
      const std::string line = head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        out.request.headers[name] = value;
      }
      line_end = next;
    }
    if (auto it = out.request.headers.find("content-length"); it != out.request.headers.end()) {
      out.content_length = std::stoul(it->second);
    }
    return out;
  }

  int status_;
  LoopbackSocket socket_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace velmoran::testing
