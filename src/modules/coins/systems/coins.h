#pragma once
// Coins belong to the account and change only through the repository: this
// applies its coin answers to the cached account (a balance only moves
// forward in coins_age), reports every new balance to the analytics and sends
// `CoinsUpdated` to every connection of the user after a login and after
// every change.
#include <optional>
#include <string_view>

#include "core/ecs/bitset.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::coins {

inline constexpr std::string_view kCoinsLogTarget = "velmoran::modules::coins";

class CoinsSystem {
 public:
  static constexpr std::string_view name = "coins";
  static constexpr std::string_view timer_name = "CoinsSystem";
  using Reads = ecs::Types<ecs::EventChannel<authentication::AuthorizedEvent>, authentication::ResponseQueue>;
  using Writes = ecs::Types<authentication::AuthCache, authentication::AuthenticationComponent,
                            network::NetworkComponent, ecs::EventChannel<accounts::AnalyticsEvent>,
                            core::gameworld::PerfStatistics>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  std::optional<ecs::ReaderId> logins_;
  // Entity indices that receive `CoinsUpdated` at the end of the run.
  ecs::BitSet notify_set_;
};

}  // namespace velmoran::modules::coins
