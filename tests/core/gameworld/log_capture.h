#pragma once
// Installs a trace-level logger writing "level|target|text" lines into a
// scratch file, for tests that check the lines the server writes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "utils/logging_setup.h"

namespace velmoran::testing {

class LogCapture {
 public:
  explicit LogCapture(log::Level root_level = log::Level::trace)
      : path_(std::filesystem::temp_directory_path() /
              ("velmoran_log_capture_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".log")) {
    std::filesystem::remove(path_);
    log::LoggingSettings settings;
    settings.outputs.push_back({log::LogOutput::Kind::file, path_.string()});
    settings.root_level = root_level;
    settings.pattern = "%l|%n|%v";
    if (auto error = log::init_logging(settings)) throw std::runtime_error(*error);
  }
  ~LogCapture() {
    log::uninstall_logger();
    std::filesystem::remove(path_);
  }
  std::string text() const {
    log::flush();
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

}  // namespace velmoran::testing
