/*
 * Counts the spawners and the state of their instances by kind at a fixed period, and appends the
 * counts as a table to a text file. A run that is due goes through count, write_report and
 * reset_columns in that order: the file's header and rows are built from what count gathered, and
 * the reset readies the columns for the next period. Columns stay in the order in which their
 * kinds were first met, and the record of instances outside the borders carries over between
 * reports.
 */
#include "modules/spawner/systems/spawner_report.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "utils/date_time.h"
#include "utils/log.h"

namespace velmoran::modules::spawner {
namespace {

constexpr std::string_view kTarget = "velmoran::modules::spawner::report";

// Each label is eight characters wide, as is the blank start of the header line in
// file_for_report; a label of another width would shift its row against the kind names.
constexpr std::string_view kRowLabels[] = {"SPAWNER ", "NO_INST ", "CULLED  ", "OUTSIDE ", "LOST    ", "FROZEN  "};

// A point exactly on a border counts as outside, and so does one with a NaN coordinate, as its
// comparisons are false.
bool strictly_inside(const tiled::WorldBorders& borders, Vec2 at) {
  return at.x > borders.min_x && at.y > borders.min_y && at.x < borders.max_x && at.y < borders.max_y;
}

// The fewest significant digits that read back to the same value, laid out
// as plain decimal digits (never an exponent) with at least one after the
// point. A NaN is "NaN" and the infinities "inf" and "-inf": no digits stand
// for them, and these words read back.
template <class Float>
std::string plain_decimal(Float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest round-trip form in scientific notation: "-d.ddde+XX".
  std::array<char, 64> buffer;
  // The error code is not read: the shortest form of a double takes at most 24 characters, which
  // fits the buffer.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  std::string out = text.front() == '-' ? "-" : "";
  std::string digits;
  for (const char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = text.substr(e + 1);
  // from_chars accepts a minus sign but no plus, so "+03" would leave the exponent at 0.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // Digits before the point: the first digit stands at 10^exponent.
  const long whole = static_cast<long>(exponent) + 1;
  const long count = static_cast<long>(digits.size());
  // Three layouts by where the point falls. 1.25e-03 has whole = -2 and gives "0." + "00" + "125";
  // 1.5e+03 has whole = 4 with two digits and gives "15" + "00" + ".0"; 1.25e+01 has whole = 2 and
  // gives "12" + "." + "5". Zero has one digit and whole = 1, which makes "0.0".
  if (whole <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-whole), '0') + digits;
  } else if (whole >= count) {
    out += digits + std::string(static_cast<std::size_t>(whole - count), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(whole)) + "." + digits.substr(static_cast<std::size_t>(whole));
  }
  return out;
}

std::string entity_list(const std::vector<ecs::Entity>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) out += fmt::format("{}{}", i == 0 ? "" : ", ", list[i]);
  return out + "]";
}

}  // namespace

std::optional<std::string> report_time_text(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
  // floor rounds down before 1970 too, so the rest is not negative: -0.25 s splits into -1 s and
  // 750000000 ns.
  const auto seconds = floor<std::chrono::seconds>(since_epoch);
  const auto nanos = static_cast<std::uint32_t>((since_epoch - seconds).count());
  auto text = rfc3339_text(date_time_from_unix(seconds.count(), 0));
  if (!text || text->empty() || text->back() != 'Z') return std::nullopt;
  // The nine-digit padding keeps leading zeros: 5000000 ns becomes "005000000", then "005", and
  // goes in before the "Z" as ".005". As nanos isn't 0, a nonzero digit is there to be found.
  if (nanos != 0) {
    std::string fraction = fmt::format("{:09}", nanos);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text->insert(text->size() - 1, "." + fraction);
  }
  return std::move(*text);
}

std::string report_number(double value) { return plain_decimal(value); }
// Kept apart from the double overload so that 0.1f reads "0.1"; widened to double it would read
// "0.10000000149011612".
std::string report_number(float value) { return plain_decimal(value); }

void SpawnerReportSystem::run(ecs::World& world) {
  const auto now = clocks_.monotonic();
  // The first run just sets the schedule and writes nothing.
  if (!next_report_) {
    next_report_ = now + kFirstReport;
    return;
  }
  if (now < *next_report_) return;
  // Counted from this run and not from the time that was due, so a long pause gives one late
  // report and no burst of them.
  next_report_ = now + kPeriod;

  count(world);
  if (const auto time = report_time_text(clocks_.wall())) {
    write_report(*time);
  } else {
    warn_once("the time can't be written");
  }
  // Runs after a failed write as well; otherwise the next report would add two periods together.
  reset_columns();
}

void SpawnerReportSystem::count(const ecs::World& world) {
  const auto* spawners = ecs::try_read<SpawnerComponent>(world);
  if (spawners == nullptr) return;
  const auto* transforms = ecs::try_read<TransformComponent>(world);
  const auto* markers = ecs::try_read<culling::CullingMarker>(world);
  const auto* cullings = ecs::try_read<replication::CullingComponent>(world);
  const auto* networks = ecs::try_read<network::NetworkComponent>(world);
  const auto* visible = world.try_fetch<culling::CullingVisibleEntities>();
  const tiled::WorldBorders borders = world.has_resource<tiled::WorldBorders>() ? world.fetch<tiled::WorldBorders>()
                                                                                  : tiled::WorldBorders{};
  const ecs::Entities& entities = world.entities();

  ecs::join(entities, *spawners).each([&](ecs::Entity, const SpawnerComponent& spawner) {
    // A kind met for the first time takes the next free index. headers_ and columns_ must grow
    // together, as report_rows reads both by the same index.
    auto [at, added] = column_of_kind_.try_emplace(spawner.ty, columns_.size());
    if (added) {
      headers_.push_back(std::string(entities::entity_type_display_name(spawner.ty)) + " ");
      columns_.emplace_back();
    }
    Column& column = columns_[at->second];
    ++column.spawners;
    if (!spawner.instance) {
      ++column.no_instance;
      return;
    }
    const ecs::Entity instance = *spawner.instance;
    const bool alive = entities.is_alive(instance);
    const bool culled = alive && markers != nullptr && markers->contains(instance);
    if (culled) ++column.culled;
    const TransformComponent* transform = alive ? ecs::try_get(transforms, instance) : nullptr;
    // An instance that is dead but not yet forgotten by its spawner ends here: it adds to the
    // SPAWNER row and to no other.
    if (transform == nullptr) return;
    const Vec2 position = transform->position.value;
    if (strictly_inside(borders, position)) return;

    // The entry outlives the report, so `periods` counts the reports in a row that found the
    // instance outside. reset_columns drops an entry not seen in a period, which makes the count
    // start over after a return inside.
    Outside& outside = column.outside[instance];
    ++outside.periods;
    outside.seen = true;
    if (culled) ++column.frozen;
    // The level is tested before the work below, which walks all the network components to find
    // the viewers.
    if (outside.periods < 2 || !log::enabled(kTarget, log::Level::info)) return;

    const auto* culling = ecs::try_get(cullings, instance);
    const std::string remaining = culling != nullptr ? "Some(" + report_number(culling->remaining) + ")" : "None";
    std::vector<ecs::Entity> seen_by;
    if (visible != nullptr && visible->contains(instance) && networks != nullptr) {
      ecs::join(entities, *networks).each([&](ecs::Entity viewer, const network::NetworkComponent& network) {
        if (network.in_view.contains(instance)) seen_by.push_back(viewer);
      });
    }
    VLOG_INFO(kTarget,
              "[SPAWNER] {} of type {} is outside world borders for {} periods. Culling: ({}, {}), seen by: {}, "
              "position: [{}, {}]",
              instance, spawner.ty, outside.periods, remaining, culled ? "true" : "false", entity_list(seen_by),
              report_number(position.x), report_number(position.y));
  });
}

std::string SpawnerReportSystem::report_rows(std::string_view time) const {
  std::string out(time);
  out += '\n';
  for (std::size_t row = 0; row < std::size(kRowLabels); ++row) {
    out += kRowLabels[row];
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Column& column = columns_[i];
      std::uint64_t value = 0;
      switch (row) {
        case 0: value = column.spawners; break;
        case 1: value = column.no_instance; break;
        case 2: value = column.culled; break;
        case 3:
        case 4:
          for (const auto& [entity, outside] : column.outside) {
            // An instance in its first period outside counts in OUTSIDE; from the second on it
            // counts in LOST too.
            if (outside.seen && (row == 3 || outside.periods >= 2)) ++value;
          }
          break;
        default: value = column.frozen; break;
      }
      // The header is the kind's name and a space, so a six-character header gives a number
      // right-aligned to five, then a space.
      fmt::format_to(std::back_inserter(out), "{:>{}} ", value, headers_[i].size() - 1);
    }
    out += '\n';
  }
  return out;
}

std::optional<std::string> SpawnerReportSystem::file_for_report(std::string_view time) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (current_file_) {
    // With an error code a missing file is no exception: it leads to a new file, as a full one
    // does. The size is taken before the report is appended, so a file may pass kMaxFileSize by
    // one report.
    const auto size = fs::file_size(*current_file_, error);
    if (!error && size <= kMaxFileSize) return current_file_;
    current_file_.reset();
  }
  fs::create_directories(folder_, error);
  if (error) {
    warn_once("the folder " + folder_ + " can't be created: " + error.message());
    return std::nullopt;
  }
  const std::string path = folder_ + "/spawners_" + std::string(time) + ".txt";
  std::ofstream file(path, std::ios::out | std::ios::trunc);
  std::string header = "        ";
  for (const std::string& h : headers_) header += h;
  header += '\n';
  if (!(file << header) || !file.flush()) {
    warn_once(path + " can't be created");
    return std::nullopt;
  }
  // Remembered only once the header is written, so after a failure the next report tries a new
  // file.
  current_file_ = path;
  return current_file_;
}

void SpawnerReportSystem::write_report(std::string_view time) {
  const auto path = file_for_report(time);
  if (!path) return;
  // Appended to the file as it is; a file that has gone since is not made again.
  std::fstream file(*path, std::ios::in | std::ios::out);
  if (file) file.seekp(0, std::ios::end);
  if (!file || !(file << report_rows(time)) || !file.flush()) warn_once(*path + " can't be written");
}

void SpawnerReportSystem::reset_columns() {
  for (Column& column : columns_) {
    column.spawners = 0;
    column.no_instance = 0;
    column.culled = 0;
    column.frozen = 0;
    // Must come before the flags are cleared, or all entries would be dropped and no instance
    // could reach a second period.
    std::erase_if(column.outside, [](const auto& entry) { return !entry.second.seen; });
    for (auto& [entity, outside] : column.outside) outside.seen = false;
  }
}

void SpawnerReportSystem::warn_once(const std::string& problem) {
  // One flag serves all the problems, so after the first warning a different fault is silent too.
  if (warned_) return;
  warned_ = true;
  VLOG_WARN(kTarget, "The spawner report is not written: {}", problem);
}

}  // namespace velmoran::modules::spawner
