#include "utils/map_hash.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "utils/panic.h"

namespace velmoran {

namespace {

using Digest = std::array<unsigned char, 16>;

struct MdContextDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

MdContext new_md5() {
  MdContext ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) panic("MD5 is not available");
  return ctx;
}

Digest finish(EVP_MD_CTX* ctx) {
  Digest digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx, digest.data(), &size);
  return digest;
}

Digest file_digest(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) panic("can't read map file \"" + path + "\": " + std::strerror(errno));
  auto ctx = new_md5();
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      panic("can't read map file \"" + path + "\": " + std::strerror(error));
    }
    if (got == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return finish(ctx.get());
}

void walk(const std::string& folder, EVP_MD_CTX* all) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      walk(path, all);
      continue;
    }
    if (S_ISLNK(info.st_mode)) {
      // A link counts as the file it points to; links to folders and dangling links are left out.
      if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    } else if (!S_ISREG(info.st_mode)) {
      continue;
    }
    const Digest digest = file_digest(path);
    EVP_DigestUpdate(all, digest.data(), digest.size());
  }
  ::closedir(dir);
}

}  // namespace

std::optional<std::string> hash_map_folder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat((folder / "map.tmx").c_str(), &info) != 0) return std::nullopt;
  auto all = new_md5();
  walk(folder.string(), all.get());
  const Digest digest = finish(all.get());
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xf];
  }
  return text;
}

std::optional<std::string> map_hash(std::string_view map_name) {
  return hash_map_folder(std::filesystem::path("maps") / std::string(map_name));
}

}  // namespace velmoran
