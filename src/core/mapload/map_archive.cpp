#include "core/mapload/map_archive.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <system_error>

namespace velmoran::mapload {
namespace {

namespace fs = std::filesystem;

// 1980-01-01 00:00:00 in MS-DOS date and time fields.
constexpr zip_uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTimeMidnight = 0;
constexpr zip_uint32_t kFileMode = 0100755;
constexpr zip_uint32_t kFolderMode = 040755;

struct Entry {
  std::string name;  // relative, "/"-joined, folders end with "/"
  fs::path path;
  bool is_file = false;
};

// Depth-first, each folder before its contents, siblings by name. Entries the
// walk cannot read are skipped.
//
// A link counts as what it points to, as in the map hash (utils/map_hash.cpp),
// so the archive holds the files the hash covers: a link to a file is that
// file. The walk goes down into real folders only; a link to a folder gets its
// folder entry but its contents stay out, as the hash leaves them out (and a
// link back up the tree can't make the walk endless).
void walk(const fs::path& dir, const std::string& prefix, std::vector<Entry>& out) {
  std::error_code ec;
  std::vector<fs::directory_entry> children;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) children.push_back(*it);
  std::sort(children.begin(), children.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const fs::directory_entry& child : children) {
    const std::string name = prefix + child.path().filename().string();
    std::error_code type_ec;
    const fs::file_status target = child.status(type_ec);
    if (!type_ec && fs::is_regular_file(target)) {
      out.push_back({name, child.path(), true});
      continue;
    }
    // A folder, or an entry whose kind can't be told (a dangling link): a folder entry.
    out.push_back({name + "/", child.path(), false});
    std::error_code own_ec;
    if (fs::is_directory(child.symlink_status(own_ec)) && !own_ec) walk(child.path(), name + "/", out);
  }
}

bool set_entry_attributes(zip_t* za, zip_int64_t index, zip_uint32_t mode) {
  return zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0 &&
         zip_file_set_dostime(za, static_cast<zip_uint64_t>(index), kDosTimeMidnight, kDosDate1980, 0) == 0 &&
         zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16) == 0;
}

Expected<std::vector<char>> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("can't open " + path);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("can't read " + path);
  return data;
}

}  // namespace

Expected<std::string> write_map_archive(const std::string& map_dir, const std::string& hash,
                                        const std::string& archive_dir) {
  std::error_code ec;
  fs::create_directories(archive_dir, ec);  // a failure shows when the archive is created
  const std::string archive_path = archive_dir + "/" + hash + ".zip";
  if (!fs::is_directory(map_dir, ec)) return fail("Can't find map directory: " + map_dir);
  const fs::file_status existing = fs::symlink_status(archive_path, ec);
  if (fs::exists(existing) && !fs::is_directory(existing)) {
    if (!fs::remove(archive_path, ec) || ec) return fail("Can't delete old map.");
  }

  int zip_error = 0;
  zip_t* za = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zip_error);
  if (za == nullptr) {
    zip_error_t err;
    zip_error_init_with_code(&err, zip_error);
    std::string text = fmt::format("Can't create {}: {}", archive_path, zip_error_strerror(&err));
    zip_error_fini(&err);
    return fail(text);
  }
  std::vector<Entry> entries;
  walk(map_dir, "", entries);
  // libzip reads the sources when the archive is closed, so each file's data
  // stays alive until then.
  std::vector<std::vector<char>> contents;
  contents.reserve(entries.size());
  bool ok = true;
  for (const Entry& entry : entries) {
    zip_int64_t index = -1;
    if (entry.is_file) {
      auto data = read_whole_file(entry.path.string());
      if (!data) {
        ok = false;
        break;
      }
      contents.push_back(std::move(*data));
      zip_source_t* src = zip_source_buffer(za, contents.back().data(), contents.back().size(), 0);
      if (src == nullptr) {
        ok = false;
        break;
      }
      index = zip_file_add(za, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8);
      if (index < 0) zip_source_free(src);
    } else {
      index = zip_dir_add(za, entry.name.substr(0, entry.name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8);
    }
    if (index < 0 || !set_entry_attributes(za, index, entry.is_file ? kFileMode : kFolderMode)) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    zip_discard(za);
    return fail("Can't zip map directory");
  }
  if (entries.empty()) {
    // libzip writes no file for an archive without entries; an empty archive is
    // its end-of-central-directory record alone.
    zip_discard(za);
    std::ofstream out(archive_path, std::ios::binary | std::ios::trunc);
    const char eocd[22] = {'P', 'K', 5, 6};
    out.write(eocd, sizeof eocd);
    if (!out) return fail("Can't zip map directory");
    return archive_path;
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    return fail("Can't zip map directory");
  }
  return archive_path;
}

std::string relay_map_link(const RelayAddress& relay, const std::string& hash) {
  return fmt::format("http://{}:{}/by-key/{}/archives/{}", relay.host, relay.port, relay.relay_key, hash);
}

Expected<bool> upload_map_archive(const RelayAddress& relay, const std::string& hash,
                                  const std::vector<char>& archive) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return fail("Can't upload map.");
  const std::string url =
      fmt::format("http://{}:{}/by-key/{}/upload_map", relay.host, relay.port, relay.relay_key);
  curl_mime* mime = curl_mime_init(curl);
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_name(part, "hash");
  curl_mime_data(part, hash.data(), hash.size());
  part = curl_mime_addpart(mime);
  curl_mime_name(part, "content");
  curl_mime_data(part, archive.data(), archive.size());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The response body is dropped unread.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
  const CURLcode rc = curl_easy_perform(curl);
  curl_mime_free(mime);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return fail("Can't upload map.");
  return true;
}

Expected<bool> publish_to_relay(const RelayAddress& relay, const std::string& hash, const std::string& archive_path,
                                std::ostream& out) {
  auto data = read_whole_file(archive_path);
  if (!data) return fail("Can't read map data: " + hash);
  out << "Map available on: " << relay_map_link(relay, hash) << std::endl;
  return upload_map_archive(relay, hash, *data);
}

}  // namespace velmoran::mapload
