#pragma once
// Applies every unlock to the user's cached account, tells the user's
// clients and asks the repository to store it.
#include <optional>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/authentication/unlocks.h"
#include "modules/network/components.h"

namespace velmoran::modules::authentication {

// Adds the unlock to the account's list for its kind; each list stays sorted
// ascending without duplicates.
void unlocked_handler_helper(CachedUser& user, const Unlockable& unlockable);

class RankUnlockedHandlerSystem {
 public:
  static constexpr std::string_view name = "unlocked_handler";
  static constexpr std::string_view timer_name = "RankUnlockedHandlerSystem";
  using Reads = ecs::Types<ecs::EventChannel<UnlockEvent>, RepositoryChannel>;
  using Writes = ecs::Types<AuthCache, AuthenticationComponent, network::NetworkComponent,
                            core::gameworld::PerfStatistics>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

  // Requests a full queue refused, sent first on the next run.
  const RepositoryBacklog& waiting() const { return waiting_; }

 private:
  std::optional<ecs::ReaderId> unlocks_;
  RepositoryBacklog waiting_;
};

}  // namespace velmoran::modules::authentication
