#include "web_server/archives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "crypto/ticket.h"
#include "sharedio/blocking.h"
#include "web_server/guards/used_keys.h"
#include "web_server/path_text.h"
#include "web_server/router.h"

namespace velmoran::web_server {

using sharedio::HttpRequest;
using sharedio::HttpResponse;
using sharedio::Respond;

namespace {

namespace fs = std::filesystem;

HttpResponse access_denied() { return HttpResponse::text(403, "ACCESS DENIED"); }

HttpResponse not_found() { return HttpResponse::empty(404); }

HttpResponse went_wrong(std::string_view error) {
  return HttpResponse::text(500, "Something went wrong: " + std::string(error));
}

// The path below `root` that a request path names: its components after
// decoding, "." and empty ones skipped. Nothing for a path that does not
// decode, holds "..", a NUL or a backslash in a component, or does not lie in
// the archive folder.
std::optional<fs::path> mapped_path(std::string_view path, const fs::path& root) {
  if (path.starts_with('/')) path.remove_prefix(1);
  auto decoded = percent_decode(path);
  if (!decoded || !is_well_formed_utf8(*decoded)) return std::nullopt;
  std::vector<std::string_view> components;
  std::string_view rest = *decoded;
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    if (component == "..") return std::nullopt;
    if (component.find('\0') != std::string_view::npos || component.find('\\') != std::string_view::npos)
      return std::nullopt;
    if (!component.empty() && component != ".") components.push_back(component);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (components.empty() || components.front() != kArchiveFolder) return std::nullopt;
  fs::path mapped = root;
  for (std::string_view component : components) mapped /= fs::path(std::string(component));
  return mapped;
}

// Whether `inner` is `outer` or lies below it (both real, absolute paths).
bool lies_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the empty last element of a path ending in "/"
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

bool missing_or_forbidden(int error) {
  return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == ELOOP ||
         error == ENAMETOOLONG;
}

std::string_view content_type_of(const fs::path& file) {
  struct Type {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Type kTypes[] = {
      {".zip", "application/zip"},  {".html", "text/html"},         {".htm", "text/html"},
      {".txt", "text/plain"},       {".json", "application/json"},  {".xml", "application/xml"},
      {".tmx", "application/xml"},  {".tsx", "application/xml"},    {".js", "text/javascript"},
      {".css", "text/css"},         {".png", "image/png"},          {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},      {".gif", "image/gif"},          {".svg", "image/svg+xml"},
      {".gz", "application/gzip"},  {".wasm", "application/wasm"},
  };
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Type& t : kTypes) {
    if (t.extension == extension) return t.type;
  }
  return "application/octet-stream";
}

// The whole file at `real` (a real path, checked to be a regular file inside
// the archive folder), read in chunks.
HttpResponse read_whole_file(const fs::path& real) {
  // No link is followed at the last step: the path was resolved already.
  const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    return missing_or_forbidden(error) ? not_found() : went_wrong(std::strerror(error));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return went_wrong(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return not_found();
  std::string body;
  body.reserve(static_cast<std::size_t>(info.st_size));
  std::vector<char> chunk(kArchiveReadChunk);
  while (true) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return went_wrong(std::strerror(errno));
    }
    body.append(chunk.data(), static_cast<std::size_t>(n));
  }
  HttpResponse response;
  response.status = 200;
  response.headers.set("content-type", std::string(content_type_of(real)));
  response.body = std::move(body);
  return response;
}

// The real path of `candidate` when it exists inside the real archive folder.
// An error other than a missing or forbidden entry is passed on.
std::optional<fs::path> confined(const fs::path& candidate, const fs::path& real_archives, std::error_code& failure) {
  std::error_code ec;
  fs::path real = fs::canonical(candidate, ec);
  if (ec) {
    if (!missing_or_forbidden(ec.value())) failure = ec;
    return std::nullopt;
  }
  if (!lies_within(real, real_archives)) return std::nullopt;
  return real;
}

HttpResponse serve_file(std::string_view path, std::string_view query, const fs::path& root) {
  const auto mapped = mapped_path(path, root);
  if (!mapped) return not_found();
  std::error_code ec;
  const fs::path real_archives = fs::canonical(root / kArchiveFolder, ec);
  if (ec) return missing_or_forbidden(ec.value()) ? not_found() : went_wrong(ec.message());

  std::error_code failure;
  auto real = confined(*mapped, real_archives, failure);
  if (failure) return went_wrong(failure.message());
  if (!real) return not_found();
  const fs::file_status status = fs::status(*real, ec);
  if (ec) return missing_or_forbidden(ec.value()) ? not_found() : went_wrong(ec.message());
  const bool directory = fs::is_directory(status);
  if (path.ends_with('/')) {
    // A trailing "/" names a directory's index; a file is no directory.
    if (!directory) return not_found();
    // The index file is checked like any other: it may be a link too.
    real = confined(*real / "index.html", real_archives, failure);
    if (failure) return went_wrong(failure.message());
    if (!real) return not_found();
  } else if (directory) {
    HttpResponse redirect = HttpResponse::empty(307);
    std::string location(path);
    location += '/';
    if (!query.empty()) location += "?" + std::string(query);
    redirect.headers.set("location", std::move(location));
    return redirect;
  }
  return read_whole_file(*real);
}

}  // namespace

HttpResponse serve_archive_file(std::string_view path, std::string_view query, const fs::path& root) {
  try {
    return serve_file(path, query, root);
  } catch (const std::exception& error) {
    return went_wrong(error.what());
  }
}

void serve_archive(HttpRequest request, Respond respond) {
  const WebState* state = request_state(request);
  if (!state) {
    respond(HttpResponse::empty(500));
    return;
  }
  const auto signature = request.headers.get("x-signature");
  if (!signature || !sharedio::is_visible_ascii(*signature)) {
    respond(access_denied());
    return;
  }
  // As on the WebSocket route, one ticket is one key however its numbers
  // were written, remembered while the ticket could be presented again.
  const auto valid_until = crypto::verify_ticket_valid_until(*signature, (*state)->crypto);
  const auto claim_text = valid_until ? crypto::canonical_ticket_text(*signature) : std::nullopt;
  if (!claim_text || !claim_ticket_once(std::string(kArchiveTicketPrefix) + *claim_text,
                                        std::chrono::system_clock::time_point(std::chrono::seconds(*valid_until)))) {
    respond(access_denied());
    return;
  }
  // From here on the ticket is used up, whatever the download's outcome.
  std::string path(request.path());
  std::string query;
  if (const auto mark = request.target.find('?'); mark != std::string::npos) query = request.target.substr(mark + 1);
  auto answer = std::make_shared<HttpResponse>();
  sharedio::run_blocking(
      request.runtime,
      [answer, path = std::move(path), query = std::move(query)] {
        *answer = serve_archive_file(path, query, fs::path("."));
      },
      [answer, respond = std::move(respond)] { respond(std::move(*answer)); });
}

}  // namespace velmoran::web_server
