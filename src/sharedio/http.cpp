#include "sharedio/http.h"

#include <fmt/format.h>

namespace velmoran::sharedio {

bool header_name_equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<std::string_view> HttpHeaders::get(std::string_view name) const {
  for (const auto& field : fields_) {
    if (header_name_equals(field.name, name)) return std::string_view(field.value);
  }
  return std::nullopt;
}

void HttpHeaders::set(std::string_view name, std::string value) {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    if (header_name_equals(it->name, name)) {
      it->value = std::move(value);
      fields_.erase(std::remove_if(std::next(it), fields_.end(),
                                   [&](const HttpHeader& f) { return header_name_equals(f.name, name); }),
                    fields_.end());
      return;
    }
  }
  fields_.push_back({std::string(name), std::move(value)});
}

void HttpHeaders::append(std::string name, std::string value) { fields_.push_back({std::move(name), std::move(value)}); }

void HttpHeaders::remove(std::string_view name) {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                               [&](const HttpHeader& f) { return header_name_equals(f.name, name); }),
                fields_.end());
}

std::string to_string(const PeerAddress& peer) {
  if (peer.ip.is_v4()) return fmt::format("{}:{}", to_string(peer.ip), peer.port);
  return fmt::format("[{}]:{}", to_string(peer.ip), peer.port);
}

std::string_view HttpRequest::path() const {
  std::string_view t = target;
  // A target in absolute form ("http://host/path") names the path after its
  // authority; an authority alone names "/".
  if (const auto scheme_end = t.find("://");
      !t.starts_with('/') && scheme_end != std::string_view::npos && t.substr(0, scheme_end).find('/') == std::string_view::npos) {
    t.remove_prefix(scheme_end + 3);
    const auto path_start = t.find_first_of("/?");
    t = path_start == std::string_view::npos ? std::string_view() : t.substr(path_start);
  }
  const auto query = t.find('?');
  if (query != std::string_view::npos) t = t.substr(0, query);
  if (t.empty()) return "/";
  return t;
}

HttpResponse HttpResponse::empty(unsigned status) {
  HttpResponse response;
  response.status = status;
  return response;
}

HttpResponse HttpResponse::abandon() {
  HttpResponse response;
  response.status = 500;
  response.abandoned = true;
  return response;
}

HttpResponse HttpResponse::text(unsigned status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.headers.set("content-type", std::string(kTextPlain));
  response.body = std::move(body);
  return response;
}

bool is_visible_ascii(std::string_view value) {
  for (unsigned char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

std::string_view reason_phrase(unsigned status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

}  // namespace velmoran::sharedio
