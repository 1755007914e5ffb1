#include "modules/authentication/systems/unlocked_handler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/gameworld/system_registry.h"
#include "modules/authentication/badges.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::authentication {
namespace {

void add_sorted(std::vector<std::int32_t>& list, std::int32_t value) {
  const auto at = std::lower_bound(list.begin(), list.end(), value);
  if (at != list.end() && *at == value) return;
  list.insert(at, value);
}

// The account lists are kept sorted; a list that came unsorted from the
// store is put in order the first time it changes.
void normalize(std::vector<std::int32_t>& list) {
  if (std::is_sorted(list.begin(), list.end()) &&
      std::adjacent_find(list.begin(), list.end()) == list.end()) {
    return;
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

std::int32_t code_of(inventory::ItemType kind) { return static_cast<std::int32_t>(kind); }
std::int32_t code_of(entities::EntityType kind) { return static_cast<std::int32_t>(kind); }

// The message each of the user's clients receives for the unlock.
protos::AnyMessage message_for(const CachedUser& user, const UnlockEvent& event) {
  return std::visit(
      [&](const auto& unlock) -> protos::AnyMessage {
        using T = std::decay_t<decltype(unlock)>;
        if constexpr (std::is_same_v<T, unlockable::Item>) {
          protos::UnlockItems message;
          message.items = {code_of(unlock.kind)};
          message.is_notify = event.notify;
          return protos::make_message(std::move(message));
        } else if constexpr (std::is_same_v<T, unlockable::Building>) {
          protos::UnlockBuildings message;
          message.buildings = {code_of(unlock.kind)};
          message.is_notify = event.notify;
          return protos::make_message(std::move(message));
        } else if constexpr (std::is_same_v<T, unlockable::Skin>) {
          protos::UnlockSkins message;
          message.skins = user.data.unlocked_skins;
          return protos::make_message(std::move(message));
        } else {
          protos::UnlockItemSkins message;
          message.items = item_skin_list(user.data.unlocked_item_skins);
          return protos::make_message(std::move(message));
        }
      },
      event.unlockable);
}

RepositoryRequest store_request(const CachedUser& user, const Unlockable& unlockable) {
  const std::string& uid = user.data.id;
  const std::string& token = user.data.session_token;
  return std::visit(
      [&](const auto& unlock) -> RepositoryRequest {
        using T = std::decay_t<decltype(unlock)>;
        if constexpr (std::is_same_v<T, unlockable::Item>) {
          return request::UnlockRecipe{uid, token, static_cast<std::uint32_t>(code_of(unlock.kind))};
        } else if constexpr (std::is_same_v<T, unlockable::Building>) {
          return request::UnlockBuilding{uid, token, static_cast<std::uint32_t>(code_of(unlock.kind))};
        } else if constexpr (std::is_same_v<T, unlockable::Skin>) {
          return request::UnlockSkin{uid, token, static_cast<std::uint32_t>(unlock.id)};
        } else {
          return request::UnlockItemSkin{uid, token, static_cast<std::uint32_t>(code_of(unlock.item)),
                                         static_cast<std::uint32_t>(unlock.skin)};
        }
      },
      unlockable);
}

}  // namespace

void unlocked_handler_helper(CachedUser& user, const Unlockable& unlockable) {
  backend::UserData& data = user.data;
  std::vector<std::int32_t>* list = nullptr;
  std::int32_t value = 0;
  std::visit(
      [&](const auto& unlock) {
        using T = std::decay_t<decltype(unlock)>;
        if constexpr (std::is_same_v<T, unlockable::Item>) {
          list = &data.unlocked_recipes, value = code_of(unlock.kind);
        } else if constexpr (std::is_same_v<T, unlockable::Building>) {
          list = &data.unlocked_buildings, value = code_of(unlock.kind);
        } else if constexpr (std::is_same_v<T, unlockable::Skin>) {
          list = &data.unlocked_skins, value = unlock.id;
        } else {
          list = &data.unlocked_item_skins[code_of(unlock.item)], value = unlock.skin;
        }
      },
      unlockable);
  normalize(*list);
  add_sorted(*list, value);
}

void RankUnlockedHandlerSystem::setup(ecs::World& world) {
  unlocks_ = world.fetch_mut<ecs::EventChannel<UnlockEvent>>().register_reader();
}

void RankUnlockedHandlerSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!unlocks_) setup(world);
    const auto* channel = world.try_fetch<RepositoryChannel>();
    const RepositorySender sender = channel != nullptr ? channel->sender : RepositorySender{};
    waiting_.flush(sender);
    const auto events = world.fetch<ecs::EventChannel<UnlockEvent>>().read(*unlocks_);
    if (events.empty()) return;
    UserCache users = UserCache::of(world);
    auto& networks = world.write<network::NetworkComponent>();
    for (const UnlockEvent& event : events) {
      CachedUser* user = user_cache_get(users, event.entity);
      if (user == nullptr) continue;
      unlocked_handler_helper(*user, event.unlockable);
      for (const ecs::Entity entity : user->entities) {
        if (!world.is_alive(entity)) continue;
        network::NetworkComponent* network = networks.get_mut(entity);
        if (network == nullptr) continue;
        network::queue_message(*network, message_for(*user, event));
      }
      // A closed queue (the worker is gone) drops the request; the cached
      // account keeps the unlock all the same.
      if (event.persist) (void)waiting_.send(sender, store_request(*user, event.unlockable));
    }
  });
}

}  // namespace velmoran::modules::authentication
