#pragma once
// `spawner_report`: a diagnostic table of the map spawners, appended to
// "logs/spawners_<UTC time>.txt" 10 s after the first run and every 300 s
// after that. One column per kind that spawners make (in the order the kinds
// were first met, spawners visited in entity order), headed by the kind's
// display name and a blank; each report is a time line and six rows:
//   SPAWNER  spawners of the kind
//   NO_INST  of those, spawners without an instance
//   CULLED   instances alive and frozen by culling
//   OUTSIDE  instances outside the world borders at this report
//   LOST     of those, instances outside at two reports or more in a row
//   FROZEN   instances outside the borders and frozen by culling
// Each value stands right-aligned under its kind's name. An instance outside
// for a second report in a row or more is also logged at info level. A file
// is used until it has grown past 1,048,575 bytes; the next report starts a
// new one (columns added after a file was started get cells but no header
// until then). The report changes nothing in the game and records no run
// time. A missing folder is created; a report that cannot be written is
// dropped (warned once), the counting goes on and the next report tries again.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "entities/kinds.h"
#include "modules/culling/components.h"
#include "modules/network/components.h"
#include "modules/replication/components.h"
#include "modules/spawner/components.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::spawner {

// The clocks the report runs on: the monotonic one paces the reports, the
// wall clock names the files and stamps the reports.
struct ReportClocks {
  std::function<std::chrono::steady_clock::time_point()> monotonic = [] { return std::chrono::steady_clock::now(); };
  std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
};

// RFC 3339 in UTC: "2024-05-01T12:00:00Z", with the fraction of a second
// only when there is one, without trailing zeros ("2024-05-01T12:00:00.25Z").
// None for a time that cannot be written (a year beyond 9999).
std::optional<std::string> report_time_text(std::chrono::system_clock::time_point time);

// The shortest decimal form that reads back to the same value, in plain
// digits with at least one fractional digit: 12.0, -10.0, 5.5,
// 10000000000000000.0, 0.0000001. A NaN is written "NaN", the infinities
// "inf" and "-inf".
std::string report_number(double value);
std::string report_number(float value);

class SpawnerReportSystem {
 public:
  static constexpr std::string_view name = "spawner_report";
  static constexpr std::string_view timer_name = "";
  using Reads = ecs::Types<SpawnerComponent, TransformComponent, culling::CullingMarker, replication::CullingComponent,
                           culling::CullingVisibleEntities, network::NetworkComponent, tiled::WorldBorders>;

  static constexpr std::chrono::seconds kFirstReport{10};
  static constexpr std::chrono::seconds kPeriod{300};
  static constexpr std::uintmax_t kMaxFileSize = 0xFFFFF;

  SpawnerReportSystem() = default;
  explicit SpawnerReportSystem(const Config&) {}
  // Reports into `folder` instead of "logs", on the given clocks.
  SpawnerReportSystem(ReportClocks clocks, std::string folder) : clocks_(std::move(clocks)), folder_(std::move(folder)) {}

  void run(ecs::World& world);

  // The file in use, once a report has been written.
  const std::optional<std::string>& current_file() const { return current_file_; }

 private:
  struct Outside {
    std::uint64_t periods = 0;
    bool seen = false;
  };
  struct Column {
    std::unordered_map<ecs::Entity, Outside, ecs::EntityHash> outside;
    std::uint64_t spawners = 0;
    std::uint64_t no_instance = 0;
    std::uint64_t culled = 0;
    std::uint64_t frozen = 0;
  };

  void count(const ecs::World& world);
  std::string report_rows(std::string_view time) const;
  std::optional<std::string> file_for_report(std::string_view time);
  void write_report(std::string_view time);
  void reset_columns();
  void warn_once(const std::string& problem);

  ReportClocks clocks_;
  std::string folder_ = "logs";
  std::vector<std::string> headers_;
  std::vector<Column> columns_;
  std::unordered_map<entities::EntityType, std::size_t> column_of_kind_;
  std::optional<std::string> current_file_;
  std::optional<std::chrono::steady_clock::time_point> next_report_;
  bool warned_ = false;
};

}  // namespace velmoran::modules::spawner
