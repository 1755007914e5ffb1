#pragma once
// "/archives/*path": one download per connection ticket of a file below the
// folder "archives" of the working directory (in practice the zipped map
// folder that start-up places there).
//
// The file service serves only regular files whose real path lies inside the
// real "archives" folder: a path that does not decode, holds a ".." (plain or
// percent-encoded), names another folder or reaches outside through a
// symbolic link is answered 404 like a missing file.
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "sharedio/http.h"

namespace velmoran::web_server {

inline constexpr std::string_view kArchiveFolder = "archives";
inline constexpr std::size_t kArchiveReadChunk = 65'536;

// POST "/archives/*path" with the ticket in "X-SIGNATURE": 403 "ACCESS DENIED"
// for a missing header, one holding bytes other than tab and 32 to 126, an
// invalid ticket or one that already served a download; otherwise the ticket
// is used up and the file service answers a bare GET of the request's URI
// (no header of the client reaches it, so ranges and conditions are ignored).
void serve_archive(sharedio::HttpRequest request, sharedio::Respond respond);

// The file service below `root`, for a GET of `path` (undecoded, with its
// leading "/") and `query` (after "?", may be empty):
//   200 with the whole file, its content type by extension;
//   307 to path + "/" for a directory named without a trailing "/";
//   a directory with a trailing "/" is its "index.html";
//   404 for anything missing, forbidden or outside `root`/archives;
//   500 "Something went wrong: <error>" for any other input/output error.
// Reads the file in chunks of kArchiveReadChunk bytes into one body held in
// memory (the HTTP layer sends bodies from memory only); blocks, so callers
// run it off the I/O threads.
sharedio::HttpResponse serve_archive_file(std::string_view path, std::string_view query,
                                          const std::filesystem::path& root);

}  // namespace velmoran::web_server
