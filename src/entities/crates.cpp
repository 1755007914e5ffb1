#include "entities/crates.h"

#include <mutex>
#include <set>
#include <string>

#include "entities/log_target.h"
#include "entities/prefab/placed_steps.h"
#include "entities/prefab/steps.h"
#include "modules/inventory/key_type.h"
#include "utils/log.h"
#include "utils/text.h"

namespace velmoran::entities {
namespace {

// A key type that names none keeps the crate bronze, as the reader does. That
// is legal but rarely meant: a typo ("gold") lets a bronze key open a golden
// crate. Every section is built once at start-up, so the warning comes then,
// and once for each key and value (a map object's overrides at its load).
void warn_unknown_key_type(CrateBundle&, const prefab::BuildContext& context) {
  const std::string key = std::string(context.prefix) + ".crate.key_type";
  if (context.config.node(key) == nullptr) return;
  const auto text = context.config.get_string(key);
  if (text && modules::inventory::parse_key_type(to_lower_unicode(*text))) return;
  const std::string value = text ? "\"" + *text + "\"" : std::string("a value that is no text");
  static std::mutex mutex;
  static std::set<std::string> warned;
  {
    std::lock_guard lock(mutex);
    if (!warned.insert(key + '\n' + value).second) return;
  }
  VLOG_WARN(kLogTarget, "{}: {} names no key type (bronze, silver, golden, scissors); a bronze key opens this {}",
            key, value, context.kind);
}

template <EntityType Code>
constexpr prefab::Kind<CrateSet> kCrate{.code = Code, .read = &warn_unknown_key_type};

constexpr prefab::PrefabEntry kCrateEntries[] = {
    prefab::entry<kCrate<EntityType::BronzeCrate>>(),  prefab::entry<kCrate<EntityType::SilverCrate>>(),
    prefab::entry<kCrate<EntityType::GoldenCrate>>(),  prefab::entry<kCrate<EntityType::HolidayCrate>>(),
    prefab::entry<kCrate<EntityType::EasterEgg1>>(),   prefab::entry<kCrate<EntityType::EasterEgg2>>(),
    prefab::entry<kCrate<EntityType::EasterEgg3>>(),
};
static_assert(prefab::rows_make(kCrateEntries, families::kCrates),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> crate_prefabs() { return kCrateEntries; }

}  // namespace velmoran::entities
