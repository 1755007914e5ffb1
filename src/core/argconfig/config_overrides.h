#pragma once
// A configuration made of overrides alone (no settings files, no
// environment), for settings put together at run time, such as the one-entity
// configuration a script spawns with.
//
// Each override sets the value at a path to a text or a table. A path is
// names joined by dots, each name optionally followed by [index] subscripts
// ("health.start_health", "damage_receiver.types[1]"); it is lower-cased, as
// every lookup is. Overrides apply in the order they are set: a later one
// replaces what an earlier one put at its path, and a path running through a
// value of another kind turns that value into the table or list it needs.
// A list is filled with nulls up to an index beyond its end, up to
// kMaxOverrideListLength elements; a longer one makes the build fail.
//
// The overrides come from scripts, so what they may make is bounded: a path
// of more than kMaxOverridePathSegments names and subscripts, or of more than
// kMaxOverridePathBytes, does not parse; and overrides that would make, or a
// build that would hold, more than kMaxOverrideValues values (every table's
// value holds a copy of what is below it, and those copies count too) make
// the build fail, without making the rest. Building is linear in what is
// built, with no recursion per level.
//
// Typed reads of the result take printed forms: a text converts to the
// number or boolean a read asks for ("50", "2.5", "3.0", "true"; a fraction
// read as a whole number rounds as a number does), and a number or boolean
// read as text gives its text.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "utils/expected.h"

namespace velmoran {

inline constexpr std::size_t kMaxOverrideListLength = 100'000;
inline constexpr std::size_t kMaxOverridePathSegments = 64;
inline constexpr std::size_t kMaxOverridePathBytes = 1024;
inline constexpr std::size_t kMaxOverrideValues = std::size_t{1} << 18;

class ConfigOverrides {
 public:
  // ORIGIN names the overrides in the error texts of typed reads ("invalid
  // type: ... in <origin>").
  explicit ConfigOverrides(std::string origin = "an override");
  ~ConfigOverrides();
  ConfigOverrides(ConfigOverrides&&) noexcept;
  ConfigOverrides& operator=(ConfigOverrides&&) noexcept;

  // Fails, setting nothing, when PATH does not parse.
  Expected<bool> set_text(std::string_view path, std::string text);
  // A copy of TABLE, a table of another configuration (its entries keep
  // their origins); null, or a node that is no table, sets an empty table.
  Expected<bool> set_table(std::string_view path, const ConfigNode* table);

  // The standalone configuration, or the first override that could not be applied.
  Expected<Config> build() const;

 private:
  std::shared_ptr<const std::string> origin_;
  std::shared_ptr<Config::Impl> tree_;
  std::optional<std::string> error_;
  // How many more values the overrides may make.
  std::size_t room_;
};

}  // namespace velmoran
