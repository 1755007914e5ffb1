#include "modules/authentication/systems/prestige.h"

#include <algorithm>
#include <string>
#include <utility>

#include "backend_client/account_operations.h"
#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/protos/auth.msg.h"
#include "utils/panic.h"

namespace velmoran::modules::authentication {
namespace {

bool owns(const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& unlocked, std::int32_t item,
          std::int32_t skin) {
  const auto found = unlocked.find(item);
  return found != unlocked.end() && std::find(found->second.begin(), found->second.end(), skin) != found->second.end();
}

void restore(CachedUser& user) {
  if (user.prestige_restore) {
    const PrestigeRestore& before = *user.prestige_restore;
    user.data.level = before.level;
    user.data.experience = before.experience;
    user.data.prestige = before.prestige;
    user.best_level = before.best_level;
    user.best_experience = before.best_experience;
    user.best_entity = before.best_entity;
    user.progress_state = std::max(user.progress_state, before.progress_state);
  }
  user.prestige_restore.reset();
  user.prestige_pending = false;
  // No prestige stands between a rank report still in flight and the
  // account now: its answer applies as any other.
  user.rank_answer_stale = false;
}

// The progress the user's entities reached before the prestige must never be
// reported over the reset rank.
void forget_progress(CachedUser& user) {
  user.best_level = 0;
  user.best_experience = 0;
  user.best_entity.reset();
  user.progress_state = 0;
}

}  // namespace

std::vector<const appearance::WeaponSkin*> collect_prestige_skins(
    const appearance::WeaponSkins& skins,
    const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& unlocked_item_skins) {
  std::vector<const appearance::WeaponSkin*> granted;
  for (const auto& [name, skin] : skins.entries) {
    if (!skin.locked || skin.premium || skin.only_official_servers) continue;
    if (owns(unlocked_item_skins, static_cast<std::int32_t>(skin.item_type), skin.id)) continue;
    granted.push_back(&skin);
  }
  return granted;
}

PrestigeSystem::PrestigeSystem(const Config& config) {
  auto level = config.get_int("entities.player.exp.level_max");
  if (level && *level >= INT32_MIN && *level <= INT32_MAX) required_level_ = static_cast<std::int32_t>(*level);
}

void PrestigeSystem::handle_requests(ecs::World& world, const RepositorySender& sender) {
  UserCache users = UserCache::of(world);
  const auto* weapon_skins = world.try_fetch<appearance::WeaponSkins>();
  auto& analytics = world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
  ecs::join(world.entities(), std::as_const(world.write<network::NetworkComponent>()),
            world.read<entities::EntityTypeComponent>())
      .each([&](ecs::Entity entity, const network::NetworkComponent& network,
                const entities::EntityTypeComponent& type) {
        const bool asked = std::any_of(network.received.begin(), network.received.end(), [](const auto& message) {
          return message.template as<protos::RequestPrestige>() != nullptr;
        });
        if (!asked) return;
        if (type.kind != entities::EntityType::Spectator || network.retired) return;
        CachedUser* user = user_cache_get(users, entity);
        if (user == nullptr) return;
        // A second request while the first waits for the store would count twice.
        if (user->prestige_pending) return;
        if (user->data.level < required_level_ || user->data.prestige > backend::kMaxPrestige - 1) return;

        user->prestige_restore = PrestigeRestore{user->data.level,  user->data.experience, user->data.prestige,
                                                 user->best_level,  user->best_experience, user->best_entity,
                                                 user->progress_state};
        user->rank_answer_stale = user->rank_sync_in_flight;
        user->prestige_pending = true;
        user->data.level = 0;
        user->data.experience = 0;
        user->data.prestige += 1;
        forget_progress(*user);

        request::IncreasePrestige increase;
        increase.uid = user->data.id;
        increase.session_token = user->data.session_token;
        increase.entity = entity;
        increase.operation_id = backend::new_operation_id();
        if (weapon_skins != nullptr) {
          for (const appearance::WeaponSkin* skin : collect_prestige_skins(*weapon_skins, user->data.unlocked_item_skins)) {
            increase.skin_ids.push_back(skin->id);
            increase.item_kinds.push_back(static_cast<std::uint16_t>(skin->item_type));
          }
        }
        if (waiting_.send(sender, std::move(increase)) == SendStatus::closed) {
          // The worker is gone: nothing will ever answer, so the user must not
          // be kept from spawning by a prestige that never happens.
          restore(*user);
          return;
        }
        analytics.write(accounts::AnalyticsEvent{
            entity, std::string("increased_prestige"), {{"level", std::to_string(user->data.prestige + 1)}}});
      });
}

void PrestigeSystem::apply_answers(ecs::World& world) {
  UserCache users = UserCache::of(world);
  auto& kicks = world.fetch_mut<ecs::EventChannel<network::KickEvent>>();
  for (const RepositoryResponse& answer : world.fetch<ResponseQueue>().answers) {
    const auto* increased = std::get_if<response::PrestigeIncreased>(&answer);
    if (increased == nullptr) continue;
    const std::uint8_t code = prestige_result_code(increased->result);
    if (code > 1) {
      // Refused or not stored: the account is as it was, so is the cache.
      if (CachedUser* user = user_cache_lookup(users.cache, increased->uid); user && user->prestige_pending) {
        restore(*user);
      }
      continue;
    }
    CachedUser* user = user_cache_get(users, increased->entity);
    if (user == nullptr) continue;
    user->prestige_pending = false;
    user->prestige_restore.reset();
    forget_progress(*user);
    kicks.write(network::kick(increased->entity, std::string(kPrestigeKickReason)));
    const auto entities = user_entities_lookup(users.cache, increased->uid);
    const std::vector<ecs::Entity> listed(entities.begin(), entities.end());
    user->prestiged_entities = listed;
    user->prestiged_entities.push_back(increased->entity);
    for (const ecs::Entity entity : listed) {
      if (!world.is_alive(entity)) continue;
      const AuthenticationComponent* link = users.links.get(entity);
      if (link == nullptr) continue;
      CachedUser* linked = user_cache_lookup(users.cache, link->user_id);
      if (linked == nullptr) panic("User cache is missing");
      linked->data.level = 0;
      linked->data.experience = 0;
      linked->prestige_pending = false;
      kicks.write(network::kick(entity, std::string(kPrestigeKickReason)));
    }
  }
}

void PrestigeSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* channel = world.try_fetch<RepositoryChannel>();
    const RepositorySender sender = channel != nullptr ? channel->sender : RepositorySender{};
    waiting_.flush(sender);
    handle_requests(world, sender);
    apply_answers(world);
  });
}

}  // namespace velmoran::modules::authentication
