// The spawner report: when it is written, its table, the instances outside
// the borders over consecutive reports, and its files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/ecs/system.h"
#include "modules/spawner/systems/spawner_report.h"
#include "support/memory_log_capture.h"
#include "modules/spawner/spawning_fixtures.h"

namespace velmoran::modules::spawner {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using entities::EntityType;

// 2024-05-01T12:00:00Z
constexpr std::chrono::system_clock::time_point kMay1st{std::chrono::seconds{1714564800}};

// Runs the spawner report on clocks that the tests set by hand and reads back the text files it
// writes. A ReportWorld owns the world, the two clocks and a temporary folder; a test places
// spawners and instances, calls run_at for the moments it needs and compares table rows or log
// lines. The steady clock decides when a report is due, the wall clock supplies its timestamp and
// the file's name. The system keeps state between runs, such as how long an instance has been
// outside, so the moments must be given in rising order.
struct ReportWorld : spawning_testing::SpawnWorld {
  std::chrono::steady_clock::time_point now{};
  std::chrono::system_clock::time_point wall = kMay1st;
  fs::path root;
  fs::path folder;
  SpawnerReportSystem system;

  // The clock functions capture this and read now and wall when called, so assigning to those
  // members is enough to move time, and the object must stay at its address. root, folder and
  // system are declared in that order because each is built from the one before. The process id in
  // the path keeps parallel test processes apart.
  explicit ReportWorld(const std::string& name)
      : root(fs::temp_directory_path() / ("velmoran_spawner_report_" + name + "_" + std::to_string(::getpid()))),
        folder(root / "logs"),
        system(ReportClocks{[this] { return now; }, [this] { return wall; }}, folder.string()) {
    // Clears what an earlier process with the same id may have left. The folder is not created
    // here, as the tests check when the report makes it.
    fs::remove_all(root);
    ecs::ensure_access<SpawnerReportSystem>(world);
  }
  ~ReportWorld() { fs::remove_all(root); }

  ecs::Entity spawner(EntityType ty, std::optional<ecs::Entity> instance = std::nullopt) {
    // The entity itself is a SpiderSpawner for any ty. The report's column follows the component's
    // ty, so a spawner of pigs is still counted under Pig.
    const ecs::Entity e = placed(EntityType::SpiderSpawner, {50.0f, 50.0f});
    SpawnerComponent component;
    component.ty = ty;
    component.instance = instance;
    world.insert(e, std::move(component));
    return e;
  }
  // A report's moment: `seconds` after the first run.
  void run_at(double seconds) {
    // Sets an absolute moment and does not add to the last one. The wall clock stays where it is;
    // tests that look at timestamps or file names move it themselves.
    now = std::chrono::steady_clock::time_point{} + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                        std::chrono::duration<double>(seconds));
    world.maintain();
    system.run(world);
  }
  std::string file_text() const {
    // Before the first written report there is no file, and the result is an empty text instead of
    // a failure.
    if (!system.current_file()) return {};
    std::ifstream in(*system.current_file());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The cells of one row label, one text per report in the file.
  std::vector<std::string> row(const std::string& label) const {
    std::vector<std::string> out;
    std::istringstream in(file_text());
    for (std::string line; std::getline(in, line);) {
      // A label matches at the start of a line only and is passed with its padding to 8
      // characters. The blanks that right-align the cells, and the one after the last cell, stay
      // in the result.
      if (line.rfind(label, 0) == 0) out.push_back(line.substr(label.size()));
    }
    return out;
  }
};

TEST(SpawnerReport, TheFirstReportComesAfter10SecondsAndEachNext300SecondsLater) {
  ReportWorld w("timing");
  // These 10 spawners have no instance and the two below do, which gives 12 in SPAWNER and 10 in
  // NO_INST.
  for (int i = 0; i < 10; ++i) w.spawner(EntityType::Spider);
  w.spawner(EntityType::Pig);
  w.spawner(EntityType::Spider, w.placed(EntityType::Spider, {10.0f, 10.0f}));
  w.spawner(EntityType::Spider, w.placed(EntityType::Spider, {90.0f, 90.0f}));

  w.run_at(0.0);
  // The first run starts the waiting time, so 9.99 s later is still too early.
  w.run_at(9.99);
  EXPECT_FALSE(fs::exists(w.folder)) << "no report before 10 s";
  // A quarter of a second shows up as .25 in both the file name and the timestamp line, without
  // trailing zeros.
  w.wall += 250ms;
  w.run_at(10.0);
  ASSERT_TRUE(w.system.current_file());
  EXPECT_EQ(fs::path(*w.system.current_file()).filename(), "spawners_2024-05-01T12:00:00.25Z.txt");
  // The Spider column is 6 wide plus a blank, the Pig column 3 wide.
  const std::string first_report =
      "2024-05-01T12:00:00.25Z\n"
      "SPAWNER     12   1 \n"
      "NO_INST     10   1 \n"
      "CULLED       0   0 \n"
      "OUTSIDE      0   0 \n"
      "LOST         0   0 \n"
      "FROZEN       0   0 \n";
  // The header stands once at the top of the file, before the timestamp; later reports add their
  // timestamp and rows below.
  EXPECT_EQ(w.file_text(), "        Spider Pig \n" + first_report);

  w.wall += 300s;
  // 299.9 s after the report at 10 s, so nothing may be written; the two rows below come from the
  // runs at 10 and 310.
  w.run_at(309.9);
  w.run_at(310.0);
  EXPECT_EQ(w.row("SPAWNER "), (std::vector<std::string>{"    12   1 ", "    12   1 "}));
  EXPECT_NE(w.file_text().find("\n2024-05-01T12:05:00.25Z\nSPAWNER "), std::string::npos);
}

TEST(SpawnerReport, WithoutSpawnersTheTableHasOnlyItsLabels) {
  ReportWorld w("empty");
  w.run_at(0.0);
  w.run_at(10.0);
  // The header line is 8 blanks, the width of the label column, and the rows end right after their
  // labels.
  EXPECT_EQ(w.file_text(),
            "        \n2024-05-01T12:00:00Z\nSPAWNER \nNO_INST \nCULLED  \nOUTSIDE \nLOST    \nFROZEN  \n");
}

TEST(SpawnerReport, AnInstanceOutsideTheBordersIsCountedAndLoggedOverConsecutiveReports) {
  testing::MemoryLogCapture log;
  ReportWorld w("outside");
  const ecs::Entity spider = w.placed(EntityType::Spider, {-10.0f, 5.5f});
  w.world.register_component<replication::CullingComponent>();
  // The second number, 12.0, is the one that the log line prints as Some(12.0).
  w.world.insert(spider, replication::CullingComponent{30.0, 12.0});
  w.spawner(EntityType::Spider, spider);
  // The doubled braces survive this first format as a plain pair, which is filled with the number
  // of periods further down. The spider's entity is already put in here.
  const std::string line = fmt::format(
      "[SPAWNER] {} of type Spider is outside world borders for {{}} periods. Culling: (Some(12.0), false), seen by: "
      "[], position: [-10.0, 5.5]",
      spider);

  w.run_at(0.0);
  // Reports at 10, 310 and 610 s.
  for (int report = 0; report < 3; ++report) w.run_at(10.0 + 300.0 * report);
  EXPECT_EQ(w.row("OUTSIDE "), (std::vector<std::string>{"     1 ", "     1 ", "     1 "}));
  // An instance is lost from its second report outside in a row, so the first report has OUTSIDE 1
  // but LOST 0. The log line follows the same rule, which is why no line for 1 period may appear.
  EXPECT_EQ(w.row("LOST    "), (std::vector<std::string>{"     0 ", "     1 ", "     1 "}));
  EXPECT_FALSE(log.contains("for 1 periods"));
  EXPECT_TRUE(log.contains(fmt::format(fmt::runtime(line), 2))) << log.text();
  EXPECT_TRUE(log.contains(fmt::format(fmt::runtime(line), 3))) << log.text();

  // Back inside for one report, then out again: the count starts over.
  w.world.get_mut<TransformComponent>(spider)->position.set({50.0f, 50.0f});
  w.run_at(910.0);
  w.world.get_mut<TransformComponent>(spider)->position.set({50.0f, 100.0f});  // on the border is outside
  w.run_at(1210.0);
  EXPECT_EQ(w.row("OUTSIDE ").back(), "     1 ");
  // The report at 910 s found it inside and cleared its count, so this is a first period again:
  // not lost, and no line for 4 periods.
  EXPECT_EQ(w.row("LOST    ").back(), "     0 ");
  EXPECT_FALSE(log.contains(fmt::format(fmt::runtime(line), 4)));
}

TEST(SpawnerReport, CulledInstancesOutsideAreFrozenAndTheirViewersAreNamed) {
  testing::MemoryLogCapture log;
  ReportWorld w("frozen");
  const ecs::Entity spider = w.placed(EntityType::Spider, {150.0f, 50.0f});
  // Culled and outside the borders at once is what the FROZEN row counts. The marker also gives
  // the true in the log line, and the None stands there because this spider has no culling
  // component.
  w.world.insert(spider, culling::CullingMarker{});
  w.spawner(EntityType::Spider, spider);
  const ecs::Entity viewer = w.world.create_entity();
  network::NetworkComponent network;
  // The log line finds its viewers through the in_view sets of the network components; the second
  // connection below has an empty set and must not be named.
  network.in_view.insert(spider);
  w.world.insert(viewer, std::move(network));
  w.world.insert(w.world.create_entity(), network::NetworkComponent{});  // sees nothing
  w.world.fetch_mut<culling::CullingVisibleEntities>().insert(spider);
  // A dead instance is neither culled nor outside.
  const ecs::Entity dead = w.placed(EntityType::Spider, {150.0f, 50.0f});
  // Marked as culled and placed outside, so it would raise both rows to 2 if the report did not
  // check that it is alive.
  w.world.insert(dead, culling::CullingMarker{});
  w.spawner(EntityType::Spider, dead);
  w.world.delete_entity(dead);

  w.run_at(0.0);
  w.run_at(10.0);
  w.run_at(310.0);
  EXPECT_EQ(w.row("CULLED  "), (std::vector<std::string>{"     1 ", "     1 "}));
  EXPECT_EQ(w.row("FROZEN  "), (std::vector<std::string>{"     1 ", "     1 "}));
  // The dead spider is still set as its spawner's instance, and NO_INST counts only spawners with
  // no instance set.
  EXPECT_EQ(w.row("NO_INST "), (std::vector<std::string>{"     0 ", "     0 "}));
  EXPECT_TRUE(log.contains(fmt::format("for 2 periods. Culling: (None, true), seen by: [{}], position: [150.0, 50.0]",
                                       viewer)))
      << log.text();
}

// A file's header is written when the file begins and is not changed later. Columns are therefore
// added at the right end, so that the older rows keep their meaning.
TEST(SpawnerReport, AKindMetAfterTheFileBeganGetsCellsAndItsHeaderInTheNextFile) {
  ReportWorld w("files");
  w.spawner(EntityType::Spider);
  w.run_at(0.0);
  w.run_at(10.0);
  const std::string first = *w.system.current_file();
  w.spawner(EntityType::Wolf);
  w.run_at(310.0);
  EXPECT_EQ(*w.system.current_file(), first);
  EXPECT_EQ(w.file_text().substr(0, w.file_text().find('\n')), "        Spider ");
  // The Wolf column is 4 wide plus a blank and follows the Spider column, although the header has
  // no name for it.
  EXPECT_EQ(w.row("SPAWNER ").back(), "     1    1 ");

  // Past 1,048,575 bytes the next report starts a new file with every header.
  std::ofstream(first, std::ios::app) << std::string(SpawnerReportSystem::kMaxFileSize, 'x');
  // File names are made from the wall clock, which has stood still since the first report. Without
  // this step the new file would get the first one's name.
  w.wall += 600s;
  w.run_at(610.0);
  ASSERT_NE(*w.system.current_file(), first);
  EXPECT_EQ(w.file_text().substr(0, w.file_text().find('\n')), "        Spider Wolf ");
  EXPECT_EQ(w.row("SPAWNER "), (std::vector<std::string>{"     1    1 "}));

  // A file that has gone is replaced at the next report.
  fs::remove(*w.system.current_file());
  w.wall += 300s;
  w.run_at(910.0);
  // One row shows that the report went into a new file and that the table of the removed one was
  // not written again.
  EXPECT_EQ(w.row("SPAWNER ").size(), 1u);
}

TEST(SpawnerReport, AReportThatCannotBeWrittenIsWarnedOnceAndTheCountingGoesOn) {
  testing::MemoryLogCapture log;
  ReportWorld w("blocked");
  // The constructor leaves root missing, and the file below needs it as its parent folder.
  fs::create_directories(w.root);
  // With a plain file at this path the report can neither create its folder nor open a file in it.
  std::ofstream(w.folder) << "a file where the folder should be";
  w.spawner(EntityType::Spider);
  w.run_at(0.0);
  w.run_at(10.0);
  // The second failed report. It must neither throw nor repeat the warning.
  w.run_at(310.0);
  EXPECT_FALSE(w.system.current_file());
  const std::string text = log.text();
  const auto first = text.find("The spawner report is not written");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("The spawner report is not written", first + 1), std::string::npos);

  // Once the folder can be made the report appears, counted afresh.
  fs::remove(w.folder);
  // The system tries again at each due report, so it recovers without a restart once the obstacle
  // is gone. The file begins with this report; the two failed ones are not added later.
  w.run_at(610.0);
  EXPECT_EQ(w.row("SPAWNER "), (std::vector<std::string>{"     1 "}));
}

TEST(SpawnerReport, TimesAndNumbersAreWrittenInTheirShortestForm) {
  using std::chrono::nanoseconds;
  // A whole second is written without a point. Otherwise the fraction loses its trailing zeros but
  // keeps its leading ones, so 1,000 ns become .000001.
  EXPECT_EQ(report_time_text(kMay1st), "2024-05-01T12:00:00Z");
  EXPECT_EQ(report_time_text(kMay1st + nanoseconds(500'000'000)), "2024-05-01T12:00:00.5Z");
  EXPECT_EQ(report_time_text(kMay1st + nanoseconds(123'456'789)), "2024-05-01T12:00:00.123456789Z");
  EXPECT_EQ(report_time_text(kMay1st + nanoseconds(1'000)), "2024-05-01T12:00:00.000001Z");
  // Whole numbers keep a .0, so they can still be recognised as floating-point values.
  EXPECT_EQ(report_number(12.0), "12.0");
  EXPECT_EQ(report_number(-10.0f), "-10.0");
  EXPECT_EQ(report_number(5.5f), "5.5");
  // A float must be written with its own shortest digits. Widened to double first, 0.1f would come
  // out as 0.10000000149011612.
  EXPECT_EQ(report_number(0.1f), "0.1");
}

TEST(SpawnerReport, NumbersAreWrittenInPlainDigitsAtEveryMagnitude) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* as_double;
    const char* as_float;  // the value cut to a 32-bit float: its own shortest digits
  };
  // The rows cover both signs of zero, sizes at which common shortest formats switch to an
  // exponent, and the special values. The sign is kept for zero and infinity but dropped for NaN.
  // 123456789012345680 has a float column of its own because floats of that size lie 2^33, about
  // 8.6 billion, apart, so fewer digits identify one.
  const Case cases[] = {
      {0.0, "0.0", "0.0"},
      {-0.0, "-0.0", "-0.0"},
      {1.5, "1.5", "1.5"},
      {-123.25, "-123.25", "-123.25"},
      {1e15, "1000000000000000.0", "1000000000000000.0"},
      {1e16, "10000000000000000.0", "10000000000000000.0"},
      {-2.5e17, "-250000000000000000.0", "-250000000000000000.0"},
      {1e23, "100000000000000000000000.0", "100000000000000000000000.0"},
      {123456789012345680.0, "123456789012345680.0", "123456790000000000.0"},
      {1e-5, "0.00001", "0.00001"},
      {1.25e-7, "0.000000125", "0.000000125"},
      {0.3, "0.3", "0.3"},
      {kNaN, "NaN", "NaN"},
      {-kNaN, "NaN", "NaN"},
      {kInf, "inf", "inf"},
      {-kInf, "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.as_double);
    EXPECT_EQ(report_number(c.value), c.as_double);
    EXPECT_EQ(report_number(static_cast<float>(c.value)), c.as_float);
    // What is written reads back to the same value.
    if (std::isfinite(c.value)) {
      // Writing few digits must not lose the value: parsing the text has to give exactly the
      // number that was written. NaN could not pass, as it is not equal to itself, so special
      // values are left out.
      EXPECT_EQ(std::strtod(report_number(c.value).c_str(), nullptr), c.value);
      EXPECT_EQ(std::strtof(report_number(static_cast<float>(c.value)).c_str(), nullptr), static_cast<float>(c.value));
    }
  }
  EXPECT_EQ(report_number(std::numeric_limits<double>::max()).size(), 311u) << "309 digits, the point and a 0";
}

}  // namespace
}  // namespace velmoran::modules::spawner
