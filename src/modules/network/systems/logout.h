#pragma once
// Carries out a client's `RequestLogout`: settles the player's open trade and
// saves its inventory for its return (as its final quit would), detaches the entity from its user and
// drops its badges, resets the client's coins and premium display, confirms
// with `LoggedOut`, and kicks a player (a spectator stays connected).
#include <cstdint>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/gamemode/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/network/server_info.h"
#include "modules/trade/settlement.h"

namespace velmoran::modules::network {

class LogoutSystem {
 public:
  static constexpr std::string_view name = "logout";
  static constexpr std::string_view timer_name = "LogoutSystem";
  using Reads = ecs::TypesCat<trade::SettlementReads,
                              ecs::Types<entities::EntityTypeComponent, gamemode::GameModeResource,
                                         SharedServerInfo, authentication::RepositoryChannel>>;
  using Writes = ecs::TypesCat<
      trade::SettlementWrites,
      ecs::Types<NetworkComponent, authentication::BadgeComponent, authentication::AuthenticationComponent,
                 authentication::AuthCache, inventory::InventoryComponent,
                 ecs::EventChannel<accounts::AnalyticsEvent>, ecs::EventChannel<KickEvent>,
                 core::gameworld::PerfStatistics>>;
  using RunsIfAny = ecs::Types<NetworkComponent>;

  void run(ecs::World& world);
};

// `PremiumUpdated` date of a client without premium: 1970-01-01 01:01:01 UTC.
inline constexpr std::int64_t kNoPremiumDate = 3661;

}  // namespace velmoran::modules::network
