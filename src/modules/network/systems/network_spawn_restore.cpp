// The session restore: a returning client takes back the player it left in
// the world instead of getting a new one.
#include <utility>

#include <nlohmann/json.hpp>

#include "core/ecs/join.h"
#include "modules/authentication/badges.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/gameevents/event_messages.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/team.msg.h"
#include "modules/network/spawning.h"
#include "modules/network/systems/network_spawn.h"
#include "modules/trade/trade_notice.h"
#include "utils/log.h"

namespace velmoran::modules::network {
namespace {

std::optional<std::string> user_id_of(const ecs::World& world, ecs::Entity entity) {
  const auto* link = world.get<authentication::AuthenticationComponent>(entity);
  return link != nullptr ? std::optional(link->user_id) : std::nullopt;
}

// The account's messages a client receives again with its player.
void queue_account_messages(NetworkComponent& network, const backend::UserData& user) {
  protos::Authorized authorized;
  authorized.data = nlohmann::json(user.id).dump();
  authorized.uid = user.id;
  queue_message(network, std::move(authorized));
  protos::UnlockItems items;
  items.items = user.unlocked_recipes;
  items.is_notify = false;
  queue_message(network, std::move(items));
  protos::UnlockBuildings buildings;
  buildings.buildings = user.unlocked_buildings;
  buildings.is_notify = false;
  queue_message(network, std::move(buildings));
  protos::UnlockSkins skins;
  skins.skins = user.unlocked_skins;
  queue_message(network, std::move(skins));
  protos::UnlockItemSkins item_skins;
  item_skins.items = authentication::item_skin_list(user.unlocked_item_skins);
  queue_message(network, std::move(item_skins));
  protos::CoinsUpdated coins;
  coins.coins = user.coins;
  queue_message(network, std::move(coins));
  protos::PremiumUpdated premium;
  premium.date = user.premium_expire_date.unix_seconds;
  queue_message(network, std::move(premium));
}

}  // namespace

std::optional<ecs::Entity> find_player_to_restore(ecs::World& world, const PendingSpawn& request) {
  const std::optional<std::string> spectator_user = user_id_of(world, request.spectator);
  if (request.session) {
    std::optional<ecs::Entity> by_session;
    ecs::join(world.entities(), std::as_const(world.read<NetworkComponent>()))
        .each([&](ecs::Entity e, const NetworkComponent& network) {
          if (by_session || e == request.spectator || !is_player(world, e)) return;
          if (network.session == request.session) by_session = e;
        });
    // A session of another user's player gives nothing back.
    if (by_session && user_id_of(world, *by_session) == spectator_user) return by_session;
  }
  if (!spectator_user) return std::nullopt;
  std::optional<ecs::Entity> by_user;
  ecs::join(world.entities(), std::as_const(world.read<authentication::AuthenticationComponent>()))
      .each([&](ecs::Entity e, const authentication::AuthenticationComponent& link) {
        if (by_user || e == request.spectator || !is_player(world, e)) return;
        if (link.user_id == *spectator_user) by_user = e;
      });
  return by_user;
}

void flag_for_full_resend(ecs::World& world, ecs::Entity player) {
  if (!world.is_alive(player)) return;
  if (auto* inventory = world.get_mut<inventory::InventoryComponent>(player)) {
    inventory->grid.is_dirty = true;
    for (inventory::Slot& slot : inventory->grid.slots) slot.is_dirty = true;
    for (bool* dirty : {&inventory->active_index.dirty, &inventory->cursor.dirty, &inventory->hat_slot.dirty,
                        &inventory->shield_slot.dirty, &inventory->active_hat_type.dirty,
                        &inventory->active_item_type.dirty, &inventory->active_item_skin_idx.dirty,
                        &inventory->active_shield_type.dirty, &inventory->active_shield_skin_idx.dirty}) {
      *dirty = true;
    }
  }
  // Taken for writing, the transform announces the change as a moved one does.
  if (auto* transform = world.get_mut<TransformComponent>(player)) {
    transform->position.dirty = true;
    transform->rotation.dirty = true;
  }
  if (auto* experience = world.get_mut<experience::ExperienceComponent>(player)) experience->level.dirty = true;
  if (auto* badges = world.get_mut<authentication::BadgeComponent>(player)) badges->badges.dirty = true;
}

bool restore_session(ecs::World& world, const PendingSpawn& request, const std::string& integrity_request) {
  const std::optional<ecs::Entity> found = find_player_to_restore(world, request);
  if (!found) return false;
  const ecs::Entity player = *found;
  const ecs::Entity spectator = request.spectator;
  auto& cache = world.fetch_mut<authentication::AuthCache>();
  NetworkComponent* old = world.get_mut<NetworkComponent>(spectator);
  NetworkComponent* network = world.get_mut<NetworkComponent>(player);
  if (old == nullptr || network == nullptr) return false;

  if (!request.session || network->session != request.session) {
    if (const std::optional<std::string> user = user_id_of(world, spectator)) {
      VLOG_INFO(kSpawningLogTarget, "[AUTH] Restoring: {}:{} == {}:{}", player, loggable_text(*user), spectator,
                loggable_text(*user));
    }
  }
  if (std::optional<std::string> user = user_id_of(world, spectator)) {
    (void)world.write<authentication::AuthenticationComponent>().remove(spectator);
    authentication::unregister_user_entity(cache, *user, spectator);
  }
  const auto cached = authentication::find_cached_user(cache, user_id_of(world, player));
  const backend::UserData* record = cached ? &cached->second->data : nullptr;

  std::optional<ClientConnection> connection = std::exchange(old->connection, std::nullopt);
  old->session.reset();

  if (network->connection) {
    // The client never closed its older connection: it hears why it ends.
    send_now(*network->connection, world.fetch<NetworkCodec>().codec, protos::ConnectionTerminated{});
    close_connection(*network->connection);
    network->connection.reset();
  }
  if (auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>()) {
    analytics->write(accounts::AnalyticsEvent{player, std::string("player_restore_session"), {}});
  }
  if (const auto* name = world.get<teams::NameComponent>(player)) {
    VLOG_INFO(kSpawningLogTarget, "[USER] Session was restored for player with nickname {}", loggable_text(name->name.value));
  }

  network->connection = std::move(connection);
  network->in_view.clear();
  network->previous_in_view.clear();
  {
    protos::IntegrityCheckRequest check;
    check.request = integrity_request;
    queue_message(*network, std::move(check));
    network->integrity_request = integrity_request;
  }
  if (const auto* id = world.get<id::IdComponent>(player)) {
    protos::AssignId assign;
    assign.id = id->id;
    queue_message(*network, std::move(assign));
  }
  world.fetch_mut<ecs::EventChannel<PlayerSpawnedEvent>>().write(
      PlayerSpawnedEvent{record != nullptr ? std::optional(*record) : std::nullopt, player, true});
  {
    protos::PlayerSpawn spawned;
    spawned.session = network->session.value_or(std::string());
    queue_message(*network, std::move(spawned));
  }
  if (record != nullptr) queue_account_messages(*network, *record);

  if (const auto* parent = world.get<hierarchy::ParentComponent>(player)) {
    for (ecs::Entity child : parent->children) {
      if (!world.is_alive(child)) continue;
      const auto* child_id = world.get<id::IdComponent>(child);
      const auto* child_type = world.get<entities::EntityTypeComponent>(child);
      if (child_id == nullptr || child_type == nullptr) continue;
      protos::ReplicateChildAdded added;
      added.id = child_id->id;
      added.ty = entities::entity_type_code(child_type->kind);
      queue_message(*network, std::move(added));
    }
  }
  if (const auto* experience = world.get<experience::ExperienceComponent>(player)) {
    protos::ReplicateLocalLevel level;
    level.level = experience->level.value;
    level.total_exp = 0;
    queue_message(*network, std::move(level));
  }
  if (const auto* skills = world.get<progression::SkillTreeComponent>(player)) {
    protos::ReplicateLocalSkill skill;
    skill.current_level = skills->current_level.value;
    skill.state = skills->state;
    skill.current_exp = skills->current_exp.value;
    skill.target_exp = skills->target_exp.value;
    skill.left_skill = skills->left_skill;
    skill.right_skill = skills->right_skill;
    skill.selected_skills.assign(skills->selected_skills.begin(), skills->selected_skills.end());
    queue_message(*network, std::move(skill));
  }
  if (auto* search = world.get_mut<interaction::InteractSearchComponent>(player)) {
    search->current_target.set(std::nullopt);
    search->current_interact_label.set(1);
  }
  // Every client that keeps the player in view gets its inventory, transform,
  // experience and badges again (the returning client's own view is new, so
  // it gets everything in full), and the returning client its inventory grid.
  world.lazy().exec([player](ecs::World& w) { flag_for_full_resend(w, player); });

  if (const auto* team = world.get<teams::TeamComponent>(player); team && team->team_id.value) {
    const std::uint64_t team_id = *team->team_id.value;
    const bool is_admin = team->is_admin.value;
    protos::SetTeamId set;
    set.team_id = team_id;
    set.is_admin = is_admin;
    queue_message(*network, std::move(set));
    const auto& table = world.fetch<id::EntityTable>();
    for (std::uint64_t member : world.fetch<teams::TeamManager>().team_members(team_id).value_or(std::vector<std::uint64_t>{})) {
      const std::optional<ecs::Entity> member_entity = table.entity_of(member);
      if (!member_entity || !world.is_alive(*member_entity)) continue;
      const auto* name = world.get<teams::NameComponent>(*member_entity);
      if (name == nullptr) continue;
      protos::NotifyMemberJoin join;
      join.team_id = team_id;
      join.member_id = member;
      join.member_name = name->name.value;
      queue_message(*network, std::move(join));
    }
    if (is_admin) {
      protos::NotifyBecomeAdmin admin;
      admin.team_id = team_id;
      queue_message(*network, std::move(admin));
    }
  }

  // A trade the player is in goes on: the returning client is told of it again.
  if (auto trade = trade::told_trade_of(world, player)) queue_message(*network, std::move(*trade));

  if (auto* zone = world.get_mut<building::BuildZoneSensorComponent>(player)) zone->tags.dirty = true;
  if (auto* stamina = world.get_mut<stamina::StaminaComponent>(player)) {
    stamina->stamina.dirty = true;
    stamina->max_stamina.dirty = true;
  }
  if (auto* badges = world.get_mut<authentication::BadgeComponent>(player)) {
    badges->hide_badges.set(request.hide_badges);
    badges->badges.dirty = true;
  }
  if (const auto* events = world.try_fetch<gameevents::EventManager>()) {
    for (const auto& [id, event] : events->active) queue_message(*network, gameevents::event_started_message(event));
  }

  VLOG_TRACE(kSpawningLogTarget, "Restoring data, remove entity: {}", spectator);
  VLOG_TRACE(kSpawningLogTarget, "Restored entity: {}", player);
  auto& delayed = world.fetch_mut<DelayedDisconnects>().entries;
  delayed[spectator] = -1.0;
  delayed.erase(player);
  return true;
}

}  // namespace velmoran::modules::network
