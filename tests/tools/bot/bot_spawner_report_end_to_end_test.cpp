// The spawner report as an operator finds it: the running server writes
// logs/spawners_<UTC time>.txt into its folder ten seconds after its world
// starts ticking, a header line and one table per report.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot {
namespace {

using namespace e2e;

std::optional<fs::path> spawner_report(const fs::path& logs) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(logs, error)) {
    if (entry.path().filename().string().rfind("spawners_", 0) == 0) return entry.path();
  }
  return std::nullopt;
}

TEST_F(BotEndToEnd, ASpawnerReportAppearsInTheLogsFolderAfterTenSeconds) {
  const auto ready = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(5s);
  EXPECT_FALSE(spawner_report(dir_ / "logs")) << "no report in the first seconds";

  std::optional<fs::path> report;
  while (!report && std::chrono::steady_clock::now() - ready < 40s) {
    std::this_thread::sleep_for(200ms);
    report = spawner_report(dir_ / "logs");
  }
  ASSERT_TRUE(report) << log();
  EXPECT_TRUE(std::regex_match(report->filename().string(),
                               std::regex(R"(spawners_\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z\.txt)")))
      << report->filename();

  // The table is written right after the file is made: wait for its last row.
  std::vector<std::string> lines;
  for (int attempt = 0; attempt < 25 && (lines.size() < 8); ++attempt) {
    lines.clear();
    std::ifstream in(*report);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() < 8) std::this_thread::sleep_for(200ms);
  }
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0].substr(0, 8), "        ");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)"))) << lines[1];
  const char* labels[] = {"SPAWNER ", "NO_INST ", "CULLED  ", "OUTSIDE ", "LOST    ", "FROZEN  "};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[2 + i].substr(0, 8), labels[i]);
}

}  // namespace
}  // namespace velmoran::bot
