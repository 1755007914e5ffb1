/*
 * Takes saved inventories out of the store for newly spawned players, puts them back into their
 * entities, and acts on reboot requests. A spawn event leads to take requests on the repository
 * channel; the answers come in through the response queue and are matched by key and entity alone.
 * Each answer then has to pass reading, a damage check and an acceptance test before the live
 * inventory is touched. The stacks displaced by a restore leave as add events.
 */
#include "modules/serialization/systems/serialization.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/authentication/user_cache.h"
#include "modules/inventory/saved_inventory.h"
#include "modules/serialization/restore.h"
#include "utils/log.h"

namespace velmoran::modules::serialization {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::serialization";
constexpr std::string_view kRestoreReason = "deserialize";
constexpr std::string_view kRebootLockdownText = "Update in progress.";
constexpr double kRebootLockdownSeconds = 7200.0;

bool keeps_no_inventories(gamemode::GameMode mode) {
  return mode == gamemode::GameMode::Pvp || mode == gamemode::GameMode::BattleRoyale;
}

// An empty result stands for a server without a known identity; restore_answers lets it match no
// record.
std::string server_identity(const ecs::World& world) {
  const auto* shared = world.try_fetch<network::SharedServerInfo>();
  return shared != nullptr && shared->info ? shared->info->instance_label : std::string();
}

// The user id of a live entity whose user is cached: the owner that
// restored personal stacks are bound to.
std::optional<std::string> owner_of(ecs::World& world, ecs::Entity entity) {
  // The entity comes from an answer and may be gone since the request was made, so this is checked
  // before its component is read.
  if (!world.is_alive(entity)) return std::nullopt;
  const auto* link = world.get<authentication::AuthenticationComponent>(entity);
  auto* cache = world.try_fetch_mut<authentication::AuthCache>();
  if (link == nullptr || cache == nullptr) return std::nullopt;
  if (!authentication::find_cached_user(*cache, link->user_id)) return std::nullopt;
  return link->user_id;
}

// A damaged record is not restored, and what the take removed from the store
// is written back under its key, so that nothing the player owned is lost
// while the record waits for someone to mend it. The next quit replaces it.
void keep_damaged_record(ecs::World& world, const authentication::response::UserEntity& answer,
                         const std::string& damage) {
  const auto* link = world.is_alive(answer.entity) ? world.get<authentication::AuthenticationComponent>(answer.entity)
                                                   : nullptr;
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  bool kept = false;
  // The user id to store under comes from the entity's link, so an entity that is gone or has no
  // link leaves the record unsent. A user who is not cached is still sent, with an empty session
  // token.
  if (link != nullptr && channel != nullptr) {
    std::string session_token;
    if (const auto* cache = world.try_fetch<authentication::AuthCache>()) {
      if (const auto found = cache->users.find(link->user_id); found != cache->users.end()) {
        session_token = found->second.data.session_token;
      }
    }
    kept = channel->sender.send(authentication::request::SetUserEntity{link->user_id, std::move(session_token),
                                                                       answer.name, answer.value.value,
                                                                       ecs::Entity{}}) ==
           authentication::SendStatus::sent;
  }
  // kept can only be true when there is a link, which is why this branch may read link->user_id;
  // the other one names the entity instead.
  if (kept) {
    VLOG_WARN(kLogTarget, "Saved inventory {} of {} is damaged ({}): nothing restored, the record is kept", answer.name,
              link->user_id, damage);
  } else {
    VLOG_ERROR(kLogTarget, "Saved inventory {} of {} is damaged ({}): nothing restored, and it could not be stored back",
               answer.name, answer.entity, damage);
  }
}

}  // namespace

void SerializationSystem::run(ecs::World& world) {
  const gamemode::GameMode mode = world.fetch<gamemode::GameModeResource>().mode;
  // These modes skip the whole run, the reboot request included.
  if (keeps_no_inventories(mode)) return;
  core::gameworld::timed_run(world, timer_name, [&] {
    // The reader must exist before ask_for_saved_inventories, which dereferences it unchecked, and
    // it is kept between runs so that reading goes on where it stopped.
    if (!spawn_reader_) {
      spawn_reader_ = world.fetch_mut<ecs::EventChannel<network::PlayerSpawnedEvent>>().register_reader();
    }
    handle_reboot_request(world);
    ask_for_saved_inventories(world, static_cast<std::uint32_t>(mode));
    restore_answers(world, static_cast<std::uint32_t>(mode));
  });
}

void SerializationSystem::handle_reboot_request(ecs::World& world) {
  const auto* queue = world.try_fetch<core::web_command::WebCommandQueue>();
  if (queue == nullptr) return;
  const std::string& server_secret = world.fetch<SecretAuthKey>().secret;
  for (const core::web_command::WebCommand& command : queue->commands) {
    const auto* reboot = std::get_if<core::web_command::RequestReboot>(&command);
    if (reboot == nullptr || !core::web_command::web_command_secret_accepted(server_secret, reboot->secret)) continue;
    // This only sets the flag; no inventory is written at this point.
    ecs::join(world.write<accounts::AutoSaveComponent>()).each([](accounts::AutoSaveComponent& save) {
      save.save = true;
    });
    auto& lockdown = world.fetch_mut<admin::Lockdown>();
    lockdown.text = std::string(kRebootLockdownText);
    // Counted on the world's own clock: a request accepted at total 500 locks the server until
    // 7700.
    lockdown.until = world.fetch<core::gameworld::Time>().total + kRebootLockdownSeconds;
    // Later requests of the tick have nothing left to do.
    return;
  }
}

void SerializationSystem::ask_for_saved_inventories(ecs::World& world, std::uint32_t mode) {
  // The events are read before the channel is tested, so the reader moves on even in a world
  // without a channel.
  const auto spawns = world.fetch<ecs::EventChannel<network::PlayerSpawnedEvent>>().read(*spawn_reader_);
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  for (const network::PlayerSpawnedEvent& spawn : spawns) {
    if (!spawn.user || spawn.restored) continue;
    const backend::UserData& user = *spawn.user;
    // A queue that is full or closed loses the request; the player keeps the
    // inventory it spawned with and the record stays stored.
    auto take = [&](std::string key) {
      if (channel == nullptr) return;
      (void)channel->sender.send(
          authentication::request::TakeUserEntity{user.id, user.session_token, std::move(key), spawn.entity});
    };
    take(inventory::saved_inventory_key(mode));
    // insert reports true only for a new id, so a user's second spawn in this process asks for the
    // mode's record alone.
    if (asked_users_.insert(user.id).second) {
      take(inventory::per_server_saved_inventory_key(mode, server_identity(world)));
    }
  }
}

void SerializationSystem::restore_answers(ecs::World& world, std::uint32_t mode) {
  const auto& answers = world.fetch<authentication::ResponseQueue>().answers;
  // The keys are made only on a tick that has answers to match them against.
  if (answers.empty()) return;
  const std::string key_prefix = inventory::saved_inventory_key(mode);
  const std::string server = server_identity(world);
  for (const auto& answer : answers) {
    const auto* value = std::get_if<authentication::response::UserEntity>(&answer);
    if (value == nullptr || !value->name.starts_with(key_prefix)) continue;
    const std::optional<std::string> owner = owner_of(world, value->entity);
    if (!value->value.is_done()) continue;
    const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
    auto record = inventory::read_saved_inventory(value->value.value, database);
    if (!record) {
      keep_damaged_record(world, *value, record.error());
      continue;
    }
    // Comes ahead of the acceptance test, so a damaged record goes to be written back even if it
    // would have been turned down.
    if (const auto damage = saved_inventory_damage(record->inventory)) {
      keep_damaged_record(world, *value, *damage);
      continue;
    }
    // A record in any other state counts only when it names this server: one marked "a" passes on
    // server "a" and not on "b". The test for an empty name keeps a server without an identity
    // from matching a record whose server is empty too.
    const bool accepted = record->state == inventory::kSavedStateDisconnect ||
                          record->state == inventory::kSavedStateRestart ||
                          (!server.empty() && record->server == server);
    if (!accepted || !world.is_alive(value->entity)) continue;
    auto* live = world.get_mut<inventory::InventoryComponent>(value->entity);
    if (live == nullptr) continue;

    // When two records are accepted for one player, the second replaces the first, and the first
    // one's stacks come back here to be given as items.
    std::vector<inventory::ItemStack> previous = restore_saved_inventory(
        *live, record->inventory, owner ? std::optional<std::string_view>(*owner) : std::nullopt, database);
    auto& adds = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>();
    for (inventory::ItemStack& stack : previous) {
      adds.write(inventory::InventoryAddEvent{std::move(stack), std::string(kRestoreReason), value->entity, true});
    }
  }
}

}  // namespace velmoran::modules::serialization
