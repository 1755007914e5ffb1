#pragma once
// Helpers shared by the libFuzzer targets: one input split into named
// sections, and a scratch folder of this process for the sections that the
// code under test reads as files.
//
// A section starts with a line "@@ NAME"; the text before the first such line
// is the section with an empty name. The line break before a marker belongs to
// the marker, so a section's text is exactly what stands between two markers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace velmoran::fuzz {

struct Section {
  std::string_view name;
  std::string_view text;
};

inline std::vector<Section> split_sections(std::string_view input) {
  std::vector<Section> sections;
  std::string_view name;
  std::size_t start = 0;
  std::size_t search = 0;
  for (;;) {
    std::size_t marker = input.find("@@ ", search);
    while (marker != std::string_view::npos && marker > 0 && input[marker - 1] != '\n') {
      marker = input.find("@@ ", marker + 1);
    }
    if (marker == std::string_view::npos) {
      sections.push_back({name, input.substr(start)});
      return sections;
    }
    const std::size_t end = marker > start ? marker - 1 : start;
    sections.push_back({name, input.substr(start, end - start)});
    const std::size_t eol = input.find('\n', marker);
    name = input.substr(marker + 3, eol == std::string_view::npos ? std::string_view::npos : eol - marker - 3);
    start = eol == std::string_view::npos ? input.size() : eol + 1;
    search = start;
  }
}

// A relative path of at most three plain components ([A-Za-z0-9._-], no "."
// or ".." component), so a section can never be written outside the folder.
inline bool safe_relative_path(std::string_view path) {
  if (path.empty() || path.size() > 64) return false;
  int components = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == ".." || ++components > 3) return false;
    for (char c : part) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-';
      if (!ok) return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// A folder of its own for this process (in /dev/shm when there is one, so the
// files stay in memory), removed when the process ends normally.
class ScratchFolder {
 public:
  ScratchFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                    : tmp != nullptr                                                     ? fs::path(tmp)
                                                                                         : fs::path("/tmp");
    std::string pattern = (base / "velmoran-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("velmoran fuzz: can't make a scratch folder");
      std::abort();
    }
    root_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Files are written per run: begin_run(), write() for each file of the
  // run, end_run(). A file whose text did not change since the last run is
  // left alone, and files of the last run that this run did not write are
  // removed, so a run costs no file operation for what stayed the same.
  void begin_run() {
    for (auto& [path, file] : files_) file.current = false;
  }

  // Writes `text` at root/relative, creating the folders on the way.
  void write(const std::filesystem::path& relative, std::string_view text) {
    const std::filesystem::path path = root_ / relative;
    File& file = files_[path.string()];
    file.current = true;
    if (file.on_disk && file.text == text) return;
    put(relative, text);
    file.text.assign(text);
    file.on_disk = true;
  }

  // Writes a file that stays for every run (not part of any run's files).
  void put(const std::filesystem::path& relative, std::string_view text) {
    const std::filesystem::path path = root_ / relative;
    if (relative.has_parent_path()) {
      std::error_code ec;
      std::filesystem::create_directories(path.parent_path(), ec);
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }

  void end_run() {
    for (auto it = files_.begin(); it != files_.end();) {
      if (it->second.current) {
        ++it;
        continue;
      }
      ::unlink(it->first.c_str());
      it = files_.erase(it);
    }
  }

 private:
  struct File {
    std::string text;
    bool on_disk = false;
    bool current = false;
  };
  std::filesystem::path root_;
  std::map<std::string, File> files_;
};

// Splits text into lines "NAME=VALUE"; lines without '=' are skipped.
inline std::vector<std::pair<std::string, std::string>> name_value_lines(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t eol = text.find('\n', start);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string_view line = text.substr(start, eol - start);
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos) pairs.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    start = eol + 1;
  }
  return pairs;
}

// Stops the run with a message: libFuzzer reports the input as a crash.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

}  // namespace velmoran::fuzz
