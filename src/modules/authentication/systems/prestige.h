#pragma once
// Prestige: a spectator at the top level starts again from level 0 with one
// prestige more and the free locked weapon skins it lacks. The cache changes
// at once and spawning waits; the repository stores the change in one
// transaction, and only its answer closes every connection of the user. A
// refusal puts the cached record back as it was.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/appearance/components.h"
#include "modules/authentication/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::authentication {

inline constexpr std::string_view kPrestigeKickReason = "Prestige logged out.";
// The level cap when `entities.player.exp.level_max` is missing or unreadable.
inline constexpr std::int32_t kDefaultLevelMax = 30;

// The weapon skins a prestige grants: locked, not premium, not only for
// official servers, and not yet among the user's unlocked item skins; in the
// table's order.
std::vector<const appearance::WeaponSkin*> collect_prestige_skins(
    const appearance::WeaponSkins& skins,
    const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& unlocked_item_skins);

class PrestigeSystem {
 public:
  static constexpr std::string_view name = "prestige";
  static constexpr std::string_view timer_name = "PrestigeSystem";
  using Reads = ecs::Types<entities::EntityTypeComponent, appearance::WeaponSkins, ResponseQueue, RepositoryChannel>;
  using Writes = ecs::Types<network::NetworkComponent, AuthenticationComponent, AuthCache,
                            ecs::EventChannel<accounts::AnalyticsEvent>, ecs::EventChannel<network::KickEvent>,
                            core::gameworld::PerfStatistics>;

  explicit PrestigeSystem(const Config& config);
  explicit PrestigeSystem(std::int32_t required_level) : required_level_(required_level) {}

  void run(ecs::World& world);

  std::int32_t required_level() const { return required_level_; }
  const RepositoryBacklog& waiting() const { return waiting_; }

 private:
  void handle_requests(ecs::World& world, const RepositorySender& sender);
  void apply_answers(ecs::World& world);

  std::int32_t required_level_ = kDefaultLevelMax;
  RepositoryBacklog waiting_;
};

}  // namespace velmoran::modules::authentication
