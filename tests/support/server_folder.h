#pragma once
// A scratch working folder for the server binary: the bundled settings, maps
// and status page templates, as `make run` uses them, with a logging file
// that writes plain lines to logs/server.log. Tests run from tests/, so the
// repository is "..".
#include <unistd.h>

#include <filesystem>
#include <string>

namespace velmoran::testing {

// Makes (afresh) the folder /tmp/<prefix><pid> and fills it; its path.
inline std::filesystem::path make_server_folder(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "maps");
  fs::copy(fs::absolute("../settings"), dir / "settings", fs::copy_options::recursive);
  fs::copy(fs::absolute("../maps"), dir / "maps", fs::copy_options::recursive);
  fs::copy(fs::absolute("../html"), dir / "html", fs::copy_options::recursive);
  fs::copy_file(fs::absolute("fixtures/app/logging.yaml"), dir / "settings/logging.yaml",
                fs::copy_options::overwrite_existing);
  return dir;
}

}  // namespace velmoran::testing
