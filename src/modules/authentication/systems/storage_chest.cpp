#include "modules/authentication/systems/storage_chest.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/authentication/user_cache.h"
#include "modules/inventory/item_stack.h"
#include "utils/log.h"
#include "utils/text.h"

namespace velmoran::modules::authentication {
namespace {

constexpr std::string_view kChestLogTarget = "velmoran::modules::authentication::storagechest";

// A bag entry that still leads to a live bag someone holds.
bool leads_to_live_bag(const ecs::World& world, const accounts::StorageBags::Entry& entry) {
  return world.is_alive(entry.bag) && !entry.token.expired();
}

}  // namespace

ChestData storage_chest_content(const inventory::Grid& grid) {
  ChestData content;
  for (std::size_t i = 0; i < grid.slots.size(); ++i) {
    const auto& stack = grid.slots[i].stack;
    if (!stack || stack->count == 0 || stack->uuid.empty()) continue;
    content.items.push_back(ChestItem{i, static_cast<std::uint64_t>(stack->kind()), stack->count,
                                      stack->item.durability, stack->lock_hash, stack->source, stack->uuid});
  }
  return content;
}

std::int32_t storage_bag_checksum(const inventory::Grid& grid) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < grid.slots.size(); ++i) {
    const auto& stack = grid.slots[i].stack;
    if (!stack) continue;
    const std::uint32_t weight = static_cast<std::uint32_t>(stack->kind()) + static_cast<std::uint32_t>(stack->count);
    sum += weight * 1000u * static_cast<std::uint32_t>(i + 1);
  }
  return static_cast<std::int32_t>(sum);
}

inventory::BagComponent new_storage_bag() {
  inventory::BagComponent bag;
  bag.grid = ReplicatedField<inventory::Grid>(inventory::new_grid(kStorageBagSlots), true, true);
  return bag;
}

void load_storage_chest(inventory::Grid& grid, const ChestData& content, const inventory::ItemsDatabase& database) {
  for (auto& slot : grid.slots) {
    if (!slot.stack) continue;
    slot.stack.reset();
    slot.is_dirty = true;
  }
  for (const ChestItem& item : content.items) {
    if (item.slot >= grid.slots.size() || item.count == 0) continue;
    const inventory::ItemType kind = inventory::item_type_from_index(static_cast<std::uint32_t>(item.kind));
    if (kind == inventory::kNoItem) continue;
    // A kind the items settings do not configure has no stack to make.
    std::optional<inventory::ItemInfo> info = inventory::find_item_record_in(database, kind);
    if (!info) continue;
    info->durability = item.durability;
    inventory::ItemStack stack = inventory::make_item_stack(std::move(*info), item.count);
    stack.lock_hash = item.owner;
    stack.source = item.source;
    stack.uuid = item.identity;
    auto& slot = grid.slots[item.slot];
    slot.stack = std::move(stack);
    slot.is_dirty = true;
  }
  grid.is_dirty = true;
}

void StorageChestSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double now = world.fetch<core::gameworld::Time>().total;
    const std::string storage_name = game_mode_storage_prefix(
        kStorageChestName, static_cast<std::uint32_t>(world.fetch<gamemode::GameModeResource>().mode));
    if (const auto* channel = world.try_fetch<RepositoryChannel>()) backlog_.flush(channel->sender);

    modified_.clear();
    auto& bags = world.write<inventory::BagComponent>();
    if (!bag_reader_) bag_reader_ = bags.register_reader();
    for (const ecs::ComponentEvent& event : bags.read_events(*bag_reader_)) {
      if (event.kind == ecs::ComponentEventKind::modified) modified_.push_back(event.index);
    }
    std::sort(modified_.begin(), modified_.end());
    modified_.erase(std::unique(modified_.begin(), modified_.end()), modified_.end());

    forget_gone_bags(world);
    save_changed_bags(world, storage_name, now);
    resend_refused_saves(world, storage_name, now);
    request_contents(world, storage_name);
    take_answers(world, storage_name, now);
  });
}

// Players and bags that are gone leave the lists; so does what was sent for
// an account that has no live bag and nothing left to confirm or send again.
void StorageChestSystem::forget_gone_bags(ecs::World& world) {
  auto& storage = world.fetch_mut<accounts::StorageBags>();
  std::erase_if(storage.bags, [&](const auto& item) {
    return !world.is_alive(item.first) || !leads_to_live_bag(world, item.second);
  });
  std::erase_if(storage.accounts, [&](const auto& item) { return !leads_to_live_bag(world, item.second); });
  std::erase_if(saves_, [&](const auto& item) {
    return item.second.in_flight == 0 && !item.second.retry_at && !storage.accounts.contains(item.first);
  });
}

void StorageChestSystem::send_save(ecs::World& world, const std::string& storage_name, ecs::Entity bag,
                                   const std::string& uid, std::string text) {
  AccountSaves& saves = saves_[uid];
  saves.last_sent = text;
  saves.known = true;
  saves.retry_at.reset();
  ++saves.in_flight;
  if (const auto* channel = world.try_fetch<RepositoryChannel>()) {
    (void)backlog_.send(channel->sender,
                        request::SetUserEntity{uid, saves.session_token, storage_name, std::move(text), bag});
  }
}

void StorageChestSystem::save_changed_bags(ecs::World& world, const std::string& storage_name, double) {
  if (modified_.empty()) return;
  auto& bags = world.write<inventory::BagComponent>();
  auto& chests = world.write<accounts::StorageChestComponent>();
  for (const std::uint32_t index : modified_) {
    const ecs::Entity bag_entity = world.entities().at(index);
    if (!world.is_alive(bag_entity)) continue;
    const inventory::BagComponent* bag = bags.get(bag_entity);
    accounts::StorageChestComponent* chest = chests.get_mut(bag_entity);
    if (bag == nullptr || chest == nullptr || chest->uid.empty()) continue;
    std::string text = write_chest_data(storage_chest_content(bag->grid.value));
    AccountSaves& saves = saves_[chest->uid];
    if (saves.known && saves.last_sent == text) continue;
    if (saves.session_token.empty()) saves.session_token = chest->session_token;
    send_save(world, storage_name, bag_entity, chest->uid, std::move(text));
    chest->save_pending = true;
    chest->checksum = storage_bag_checksum(bag->grid.value);
    bags.get_mut(bag_entity)->locked = true;
  }
}

void StorageChestSystem::resend_refused_saves(ecs::World& world, const std::string& storage_name, double now) {
  const auto& storage = world.fetch<accounts::StorageBags>();
  auto& bags = world.write<inventory::BagComponent>();
  for (auto& [uid, saves] : saves_) {
    if (!saves.retry_at || *saves.retry_at > now) continue;
    // The bag's content as it is now; a bag that is gone sends what was sent last.
    std::string text = saves.last_sent;
    ecs::Entity bag_entity{};
    if (const auto found = storage.accounts.find(uid); found != storage.accounts.end()) {
      if (const auto* bag = bags.get(found->second.bag)) {
        bag_entity = found->second.bag;
        text = write_chest_data(storage_chest_content(bag->grid.value));
      }
    }
    VLOG_INFO(kChestLogTarget, "[STORAGE] Storage chest of {} sent again", uid);
    send_save(world, storage_name, bag_entity, uid, std::move(text));
  }
}

void StorageChestSystem::request_contents(ecs::World& world, const std::string& storage_name) {
  const auto& bags = world.read<inventory::BagComponent>();
  const auto& links = world.read<AuthenticationComponent>();
  auto& cache = world.fetch_mut<AuthCache>();
  auto& storage = world.fetch_mut<accounts::StorageBags>();
  const auto* channel = world.try_fetch<RepositoryChannel>();
  ecs::join(world.entities(), world.write<accounts::StorageChestComponent>())
      .each([&](ecs::Entity bag, accounts::StorageChestComponent& chest) {
        if (chest.requested || bags.contains(bag)) return;
        std::string uid = chest.uid;
        if (uid.empty()) {
          const auto* link = world.is_alive(chest.owner) ? links.get(chest.owner) : nullptr;
          if (link == nullptr) return;  // asked again next run
          uid = link->user_id;
        }
        if (const auto found = cache.users.find(uid); found != cache.users.end()) {
          chest.session_token = found->second.data.session_token;
        } else if (chest.uid.empty()) {
          return;  // a user not signed in yet: asked again next run
        }
        // A refused save of this account must reach the store before its content is read back.
        if (const auto saves = saves_.find(uid); saves != saves_.end() && saves->second.retry_at) return;
        chest.requested = true;
        chest.uid = uid;
        auto& account = storage.accounts[uid];
        if (leads_to_live_bag(world, account) && account.bag != bag) {
          // Another live bag holds this account's storage; this one stays
          // without slots, so the two never write over each other.
          VLOG_WARN(kChestLogTarget, "[STORAGE] Storage chest of {} is open in another bag already", uid);
          return;
        }
        if (const auto* anchor = world.get<environment::Anchor>(bag)) {
          account = accounts::StorageBags::Entry{bag, anchor->token};
        } else if (const auto listed = storage.bags.find(chest.owner); listed != storage.bags.end() &&
                                                                         listed->second.bag == bag) {
          account = listed->second;
        }
        saves_[uid].session_token = chest.session_token;
        if (channel != nullptr) {
          (void)backlog_.send(channel->sender, request::GetUserEntity{uid, chest.session_token, storage_name, bag});
        }
      });
}

void StorageChestSystem::take_answers(ecs::World& world, const std::string& storage_name, double now) {
  const auto& answers = world.fetch<ResponseQueue>().answers;
  if (answers.empty()) return;
  auto& bags = world.write<inventory::BagComponent>();
  auto& chests = world.write<accounts::StorageChestComponent>();
  const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
  for (const RepositoryResponse& answer : answers) {
    if (const auto* saved = std::get_if<response::UserEntitySaved>(&answer)) {
      if (saved->name != storage_name) continue;
      auto found = saves_.find(saved->uid);
      if (found == saves_.end()) continue;
      AccountSaves& saves = found->second;
      if (saves.in_flight > 0) --saves.in_flight;
      if (!saved->saved.is_done()) {
        if (!saves.retry_at) saves.retry_at = now + kStorageSaveRetrySeconds;
        VLOG_WARN(kChestLogTarget, "[STORAGE] Storage chest of {} was not saved; it is sent again in a second",
                  saved->uid);
        continue;
      }
      // Confirmed once nothing newer waits for its answer or for its resend.
      if (saves.in_flight != 0 || saves.retry_at || !world.is_alive(saved->entity)) continue;
      if (auto* chest = chests.get_mut(saved->entity)) chest->save_pending = false;
      if (auto* bag = bags.get_mut(saved->entity)) bag->locked = false;
      continue;
    }
    const auto* content = std::get_if<response::UserEntity>(&answer);
    if (content == nullptr || content->name != storage_name) continue;
    const ecs::Entity bag_entity = content->entity;
    if (!world.is_alive(bag_entity) || bags.contains(bag_entity)) continue;
    accounts::StorageChestComponent* chest = chests.get_mut(bag_entity);
    if (chest == nullptr) continue;
    inventory::BagComponent bag = new_storage_bag();
    switch (content->value.state) {
      case OutcomeState::empty: break;
      case OutcomeState::failed:
        VLOG_WARN(kChestLogTarget, "[STORAGE] Storage chest of {} could not be read: it stays closed", chest->uid);
        continue;
      case OutcomeState::done: {
        auto stored = read_chest_data(content->value.value);
        if (!stored) {
          VLOG_WARN(kChestLogTarget, "[STORAGE] Storage chest of {} does not read ({}): it stays closed", chest->uid,
                    stored.error());
          continue;
        }
        load_storage_chest(bag.grid.value, *stored, database);
        break;
      }
    }
    chest->checksum = storage_bag_checksum(bag.grid.value);
    AccountSaves& saves = saves_[chest->uid];
    saves.last_sent = write_chest_data(storage_chest_content(bag.grid.value));
    saves.known = true;
    bags.insert(bag_entity, std::move(bag));
  }
}

}  // namespace velmoran::modules::authentication
