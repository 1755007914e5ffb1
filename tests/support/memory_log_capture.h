#pragma once
// Installs a logger that keeps every line ("[level] text") in memory, for
// tests that check what the code logs. Restores "no logger" when it goes out
// of scope. (core/gameworld/log_capture.h goes through the logging set-up
// and a file instead.)
#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>

#include "utils/logging_setup.h"

namespace velmoran::testing {

class MemoryLogCapture {
 public:
  MemoryLogCapture() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(out_);
    sink->set_pattern("[%l] %v");
    auto logger = std::make_shared<log::ActiveLogger>();
    logger->sinks.push_back(sink);
    logger->root_level = log::Level::trace;
    log::install_logger(logger);
  }
  ~MemoryLogCapture() { log::uninstall_logger(); }

  std::string text() const { return out_.str(); }
  bool contains(const std::string& s) const { return out_.str().find(s) != std::string::npos; }
  // How many times `s` occurs in what was logged.
  std::size_t count(const std::string& s) const {
    const std::string all = out_.str();
    std::size_t n = 0;
    for (auto at = all.find(s); at != std::string::npos; at = all.find(s, at + s.size())) ++n;
    return n;
  }

 private:
  std::ostringstream out_;
};

}  // namespace velmoran::testing
