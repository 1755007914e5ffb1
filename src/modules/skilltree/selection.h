#pragma once
// A player's pick of one of the two offered skills (`InputSelectSkill`): the
// pick is recorded and described to analytics, its immediate effect applied
// (coins through the repository, maximum health, a murderer item), and the
// tree moves on to the next offer or ends.
#include <span>

#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/storage.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/skilltree/settings.h"

namespace velmoran::modules::skilltree {

// What a pick writes to, borrowed for one run; a null member is a part the
// world lacks, and the effect that needs it is left out.
struct SkillSelectionContext {
  const SkillTreeConfig& config;
  ecs::Storage<health::HealthComponent>* healths = nullptr;
  const ecs::Storage<authentication::AuthenticationComponent>* links = nullptr;
  authentication::AuthCache* cache = nullptr;
  const authentication::RepositorySender* sender = nullptr;
  // The coin requests a full queue refused wait here and go first next time.
  authentication::RepositoryBacklog* backlog = nullptr;
  ecs::EventChannel<accounts::AnalyticsEvent>* analytics = nullptr;
  ecs::EventChannel<progression::QuestEvent>* quests = nullptr;
  ecs::EventChannel<inventory::InventoryAddEvent>* inventory_adds = nullptr;
};

// The coins a coin skill brings.
inline constexpr std::int32_t kCoins50 = 50;
inline constexpr std::int32_t kCoins100 = 100;

// Handles the first `InputSelectSkill` among `received`; later ones are not
// looked at. An index other than 0 (left) or 1 (right) uses the message up
// and changes nothing. Returns whether a message was used.
bool handle_skill_selection(std::span<const network::AnyMessage> received, ecs::Entity player,
                            progression::SkillTreeComponent& tree, SkillSelectionContext& context);

}  // namespace velmoran::modules::skilltree
