#include "modules/authentication/repository.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <type_traits>

#include "backend_client/account_operations.h"
#include "backend_client/user_data_operations.h"
#include "modules/authentication/stored_bans.h"
#include "modules/authentication/user_entities.h"
#include "utils/log.h"

namespace velmoran::modules::authentication {
namespace {

using backend::BackendError;
using backend::SqliteLocalClient;

constexpr std::string_view kRewardsLogTarget = "velmoran::modules::authentication::reward";

constexpr std::array<std::string_view, kRepositoryRequestKinds> kRequestNames = {
#define VELMORAN_X(name) #name,
    VELMORAN_REPOSITORY_REQUESTS(VELMORAN_X)
#undef VELMORAN_X
};

// The kind's number is its position in the table; the variant follows the same order.
#define VELMORAN_X(name)                                                                                   \
  static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(RepositoryRequestKind::name), \
                                                          RepositoryRequest>,                               \
                               request::name>);
VELMORAN_REPOSITORY_REQUESTS(VELMORAN_X)
#undef VELMORAN_X

// The outcome of a finished execution, or the retry it calls for.
template <class T>
struct Classified {
  std::optional<Outcome<T>> outcome;
  std::optional<BackendError> retry;
};

template <class T, class V>
Classified<T> classify(Expected<V, BackendError> result, bool may_retry) {
  if (result) {
    if constexpr (std::is_same_v<T, V>) {
      return {Outcome<T>::done(std::move(*result)), std::nullopt};
    } else {
      return {Outcome<T>::done(T{}), std::nullopt};
    }
  }
  switch (classify_backend_error(result.error(), may_retry)) {
    case FailureClass::empty: return {Outcome<T>::empty(), std::nullopt};
    case FailureClass::failed: return {Outcome<T>::failed(), std::nullopt};
    case FailureClass::retry: return {std::nullopt, result.error()};
  }
  return {Outcome<T>::failed(), std::nullopt};
}

// An answer built from a classified outcome, or the retry.
template <class T, class MakeAnswer>
RepositoryResult answer(Classified<T> classified, MakeAnswer make) {
  if (classified.retry) return RetryRequest{std::move(*classified.retry)};
  return RepositoryResponse{make(std::move(*classified.outcome))};
}

// A kind without an answer: a retry on a retryable error, otherwise nothing.
template <class V>
RepositoryResult no_answer(Expected<V, BackendError> result, bool may_retry) {
  auto classified = classify<bool>(std::move(result), may_retry);
  if (classified.retry) return RetryRequest{std::move(*classified.retry)};
  return NoAnswer{};
}

Expected<bool, BackendError> not_found() { return Unexpected{BackendError::response(404)}; }

Expected<CoinsValue, BackendError> coins_value(Expected<backend::CoinBalance, BackendError> balance) {
  if (!balance) return Unexpected{balance.error()};
  return CoinsValue{balance->coins, balance->coins_age};
}

// Loads the record and applies delta. A spending that leaves the balance
// negative and a credit past the largest balance (2,147,483,647) are refused
// and nothing is stored: a balance never wraps.
Expected<CoinsValue, BackendError> coin_transaction(SqliteLocalClient& client, std::string_view uid,
                                                   std::int32_t delta) {
  auto record = backend::load_user_data(client, uid);
  if (!record) return Unexpected{record.error()};
  const std::int64_t balance = std::int64_t{record->coins} + delta;
  if ((delta < 0 && balance < 0) || balance > std::numeric_limits<std::int32_t>::max()) {
    return Unexpected{BackendError::response(0)};
  }
  record->coins = static_cast<std::int32_t>(balance);
  record->coins_age = static_cast<std::int32_t>(static_cast<std::uint32_t>(record->coins_age) + 1u);
  auto stored = backend::store_user_data(client, *record);
  if (!stored) return Unexpected{stored.error()};
  return CoinsValue{record->coins, record->coins_age};
}

Expected<RankValue, BackendError> change_rank(SqliteLocalClient& client, const request::ChangeRank& change) {
  auto record = backend::load_user_data(client, change.uid);
  if (!record) return Unexpected{record.error()};
  if (change.prestige >= 0 && change.prestige != record->prestige) return Unexpected{BackendError::response(0)};
  const bool raises = change.level > record->level ||
                      (change.level == record->level && change.experience > record->experience);
  if (!change.force && !raises) return Unexpected{BackendError::response(0)};
  record->level = change.level;
  record->experience = change.experience;
  auto stored = backend::store_user_data(client, *record);
  if (!stored) return Unexpected{stored.error()};
  return RankValue{record->level, record->experience};
}

// One execution per kind; overloads picked by the request's type.
struct Executor {
  SqliteLocalClient& client;
  bool may_retry;

  RepositoryResult operator()(const request::RestorePurchases&) const { return NoAnswer{}; }
  RepositoryResult operator()(const request::IncreasePrestige& r) const {
    std::vector<backend::PrestigeSkin> skins;
    const std::size_t count = std::min(r.skin_ids.size(), r.item_kinds.size());
    skins.reserve(count);
    for (std::size_t i = 0; i < count; ++i) skins.push_back({r.item_kinds[i], r.skin_ids[i]});
    return answer(classify<bool>(backend::increase_prestige(client, r.uid, skins, r.operation_id), may_retry),
                  [&](auto outcome) { return response::PrestigeIncreased{r.uid, r.entity, std::move(outcome)}; });
  }
  RepositoryResult operator()(const request::Ping& r) const { return response::Pong{r.text}; }
  RepositoryResult operator()(const request::Authenticate& r) const {
    auto result = backend::get_or_create_user_data(client, r.user.provider, r.user.id, r.user.name, r.server);
    return answer(classify<backend::UserData>(std::move(result), may_retry), [&](auto outcome) {
      return response::Authenticated{r.uid, std::move(outcome), r.entity};
    });
  }
  RepositoryResult operator()(const request::SteamAuthenticate& r) const {
    return response::Authenticated{r.uid, Outcome<backend::UserData>::empty(), r.entity};
  }
  RepositoryResult operator()(const request::QuickAuthenticate& r) const {
    auto result = backend::quick_authenticate_user(client, r.token, r.server);
    return answer(classify<backend::UserData>(std::move(result), may_retry), [&](auto outcome) {
      return response::Authenticated{r.uid, std::move(outcome), r.entity};
    });
  }
  RepositoryResult operator()(const request::FinishSession&) const { return NoAnswer{}; }
  RepositoryResult operator()(const request::UnlockRecipe& r) const {
    return no_answer(backend::unlock_recipe(client, r.uid, static_cast<std::int32_t>(r.recipe)), may_retry);
  }
  RepositoryResult operator()(const request::UnlockBuilding& r) const {
    return no_answer(backend::unlock_building(client, r.uid, static_cast<std::int32_t>(r.building)), may_retry);
  }
  RepositoryResult operator()(const request::SetModules&) const { return NoAnswer{}; }
  RepositoryResult operator()(const request::MarkCheater&) const { return NoAnswer{}; }
  RepositoryResult operator()(const request::BanUser& r) const {
    auto stored = r.lift ? remove_stored_ban(client, r.uid) : store_ban(client, r.uid, r.until_utc);
    return no_answer(std::move(stored), may_retry);
  }
  RepositoryResult operator()(const request::UnlockSkin& r) const {
    return no_answer(backend::unlock_skin(client, r.uid, static_cast<std::int32_t>(r.skin)), may_retry);
  }
  RepositoryResult operator()(const request::UnlockItemSkin& r) const {
    return no_answer(backend::unlock_item_skin(client, r.uid, static_cast<std::int32_t>(r.item),
                                               static_cast<std::int32_t>(r.skin)),
                     may_retry);
  }
  RepositoryResult operator()(const request::SetUserEntity& r) const {
    return answer(classify<bool>(set_user_entity(client, r.uid, r.name, r.value), may_retry), [&](auto outcome) {
      return response::UserEntitySaved{r.uid, r.name, r.entity, std::move(outcome)};
    });
  }
  RepositoryResult operator()(const request::GetUserEntity& r) const {
    return answer(classify<std::string>(get_user_entity(client, r.uid, r.name), may_retry),
                  [&](auto outcome) { return response::UserEntity{r.name, std::move(outcome), r.entity}; });
  }
  RepositoryResult operator()(const request::TakeUserEntity& r) const {
    return answer(classify<std::string>(take_user_entity(client, r.uid, r.name), may_retry),
                  [&](auto outcome) { return response::UserEntity{r.name, std::move(outcome), r.entity}; });
  }
  RepositoryResult operator()(const request::DeleteUserEntity& r) const {
    return no_answer(backend::delete_entity_record(client, r.uid, r.name), may_retry);
  }
  RepositoryResult operator()(const request::GetUserQuests& r) const {
    return answer(classify<std::vector<NoRecord>>(not_found(), may_retry),
                  [&](auto outcome) { return response::UserQuests{r.uid, std::move(outcome), r.entity}; });
  }
  RepositoryResult quest_updated(const std::string& uid, const std::string& quest) const {
    auto classified = classify<bool>(not_found(), may_retry);
    if (classified.retry) return RetryRequest{std::move(*classified.retry)};
    return response::QuestUpdated{uid, quest};
  }
  RepositoryResult operator()(const request::SetQuestProgress& r) const { return quest_updated(r.uid, r.quest); }
  RepositoryResult operator()(const request::SetQuestCompleted& r) const { return quest_updated(r.uid, r.quest); }
  RepositoryResult operator()(const request::SetQuestViewed&) const { return no_answer(not_found(), may_retry); }
  RepositoryResult operator()(const request::TakeQuestRewards& r) const {
    auto classified = classify<bool>(not_found(), may_retry);
    if (classified.retry) return RetryRequest{std::move(*classified.retry)};
    return response::QuestRewardsResult{r.uid, r.quest};
  }
  RepositoryResult operator()(const request::ShopTransaction& r) const {
    return answer(classify<CoinsValue>(coin_transaction(client, r.uid, r.delta), may_retry), [&](auto outcome) {
      return response::ShopTransactionDone{r.uid, r.purchase, r.entity, std::move(outcome)};
    });
  }
  RepositoryResult operator()(const request::RepairTransaction& r) const {
    return answer(classify<CoinsValue>(coin_transaction(client, r.uid, r.delta), may_retry), [&](auto outcome) {
      return response::RepairTransactionDone{r.repair, r.uid, r.entity, std::move(outcome)};
    });
  }
  RepositoryResult operator()(const request::SlotMachineTransaction& r) const {
    return answer(classify<CoinsValue>(coin_transaction(client, r.uid, r.delta), may_retry), [&](auto outcome) {
      return response::SlotMachineTransactionDone{r.uid, r.entity, std::move(outcome), r.delta};
    });
  }
  RepositoryResult operator()(const request::ChangeCoins& r) const {
    auto result = r.set ? backend::set_coins(client, r.uid, r.amount)
                        : backend::add_coins_once(client, r.uid, r.amount, r.operation_id);
    return answer(classify<CoinsValue>(coins_value(std::move(result)), may_retry),
                  [&](auto outcome) { return response::CoinsChanged{r.uid, r.entity, std::move(outcome)}; });
  }
  RepositoryResult operator()(const request::ChangeRank& r) const {
    return answer(classify<RankValue>(change_rank(client, r), may_retry),
                  [&](auto outcome) { return response::RankChanged{r.uid, r.entity, std::move(outcome)}; });
  }
  RepositoryResult operator()(const request::InsertScore&) const { return NoAnswer{}; }
  RepositoryResult operator()(const request::GetRewards& r) const {
    return response::Rewards{Outcome<std::vector<Reward>>::empty(), r.entity};
  }
  // The only rewards the local store holds are those kept for an account
  // whose player was gone when they were taken.
  RepositoryResult operator()(const request::TakeRewards& r) const {
    return answer(classify<std::vector<Reward>>(take_kept_rewards(client, r.uid), may_retry),
                  [&](auto outcome) { return response::Rewards{std::move(outcome), r.entity}; });
  }
  RepositoryResult operator()(const request::KeepRewards& r) const {
    auto kept = keep_rewards(client, r.uid, r.rewards);
    if (!kept) {
      VLOG_ERROR(kRewardsLogTarget, "The store could not keep {} rewards of {} for their next spawn: {}",
                 r.rewards.size(), r.uid, describe_backend_error(kept.error()));
    }
    return no_answer(std::move(kept), may_retry);
  }
  RepositoryResult operator()(const request::TakeInboxEntry& r) const {
    return response::InboxEntry{Outcome<NoRecord>::empty(), r.entity};
  }
  RepositoryResult operator()(const request::GetBounties&) const {
    return response::Bounties{Outcome<std::vector<NoRecord>>::empty()};
  }
  RepositoryResult operator()(const request::CheckBounty& r) const {
    return response::BountyResult{r.bounty, Outcome<NoRecord>::empty(), r.entity};
  }
  RepositoryResult operator()(const request::RewardBounty& r) const {
    return response::BountyResult{r.bounty, Outcome<NoRecord>::empty(), r.entity};
  }
  RepositoryResult operator()(const request::LogAuth&) const { return NoAnswer{}; }
  RepositoryResult operator()(const request::GetEvents&) const {
    return response::Events{Outcome<std::vector<backend::GameEvent>>::done({})};
  }
  RepositoryResult operator()(const request::GetDropRates&) const {
    return response::DropRates{Outcome<std::unordered_map<std::string, double>>::done({})};
  }
};

bool holds_cause(const BackendError& error, BackendError::Cause cause) {
  for (const auto c : error.causes) {
    if (c == cause) return true;
  }
  return false;
}

}  // namespace

std::string_view repository_request_name(RepositoryRequestKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kRequestNames.size() ? kRequestNames[index] : std::string_view{};
}

std::optional<RepositoryRequestKind> repository_request_kind(std::string_view name) {
  for (std::size_t i = 0; i < kRequestNames.size(); ++i) {
    if (kRequestNames[i] == name) return static_cast<RepositoryRequestKind>(i);
  }
  return std::nullopt;
}

RepositoryRequestKind repository_request_kind(const RepositoryRequest& request) {
  return static_cast<RepositoryRequestKind>(request.index());
}

bool is_sign_in(const RepositoryRequest& request) {
  return std::holds_alternative<request::Authenticate>(request) ||
         std::holds_alternative<request::SteamAuthenticate>(request) ||
         std::holds_alternative<request::QuickAuthenticate>(request);
}

FailureClass classify_backend_error(const BackendError& error, bool may_retry) {
  using Kind = BackendError::Kind;
  if (error.kind == Kind::empty) return FailureClass::empty;
  if (!may_retry) return FailureClass::failed;
  if (error.kind != Kind::transport_error) return FailureClass::failed;
  if (error.http_status) return *error.http_status == 500 ? FailureClass::failed : FailureClass::retry;
  if (holds_cause(error, BackendError::Cause::timeout) || holds_cause(error, BackendError::Cause::connect)) {
    return FailureClass::retry;
  }
  return FailureClass::failed;
}

std::string describe_backend_error(const BackendError& error) {
  using Kind = BackendError::Kind;
  switch (error.kind) {
    case Kind::transport_error: {
      std::string text = "TransportError";
      if (error.http_status) text += fmt::format(" {{ status: {} }}", *error.http_status);
      for (const auto cause : error.causes) {
        text += cause == BackendError::Cause::timeout   ? " (timed out)"
                : cause == BackendError::Cause::connect ? " (connect failed)"
                                                        : " (other)";
      }
      return text;
    }
    case Kind::deserialize_json: return "DeserializeJson";
    case Kind::serialize_json: return "SerializeJson";
    case Kind::response_error:
      // The message comes from the backend's refusal, never from account data.
      return fmt::format("ResponseError {{ code: {}, message: {} }}", error.code,
                         error.message ? fmt::format("Some(\"{}\")", *error.message) : std::string("None"));
    case Kind::empty: return "Empty";
  }
  return "Empty";
}

std::uint8_t prestige_result_code(const Outcome<bool>& result) {
  switch (result.state) {
    case OutcomeState::done: return result.value ? 1 : 0;
    case OutcomeState::empty: return 2;
    case OutcomeState::failed: return 3;
  }
  return 3;
}

RepositoryResult handle_repository_request(SqliteLocalClient& client, const RepositoryRequest& request,
                                           bool may_retry) {
  return std::visit(Executor{client, may_retry}, request);
}

}  // namespace velmoran::modules::authentication
