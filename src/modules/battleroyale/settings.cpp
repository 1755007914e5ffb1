#include "modules/battleroyale/settings.h"

#include "core/argconfig/finite_settings.h"

namespace velmoran::modules::battleroyale {

BattleRoyaleConfig read_battleroyale_config(const Config& config) {
  BattleRoyaleConfig out;
  settings::read_finite_value(config, "battleroyale.timeout", out.timeout);
  if (auto group = config.get_string("battleroyale.group")) out.group = std::move(*group);
  if (auto place = config.get_string("battleroyale.place")) out.place = std::move(*place);
  return out;
}

}  // namespace velmoran::modules::battleroyale
