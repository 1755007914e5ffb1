#pragma once
// The repository requests that game systems send to the repository worker,
// the answers it sends back, and their execution on the local store.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "backend_client/backend_error.h"
#include "backend_client/game_event.h"
#include "backend_client/local_store.h"
#include "backend_client/user_data.h"
#include "core/ecs/entity.h"
#include "modules/authentication/authenticator_user_data.h"
#include "modules/authentication/reward_records.h"
#include "modules/authentication/stored_bans.h"

namespace velmoran::modules::authentication {

using ecs::Entity;

// The one table of request kinds: number order, kind name (also the chart
// key and the serialized name). The enum, the names, the request variant and
// the dispatch of handle_repository_request all come from it.
#define VELMORAN_REPOSITORY_REQUESTS(X) \
  X(RestorePurchases)                   \
  X(IncreasePrestige)                   \
  X(Ping)                               \
  X(Authenticate)                       \
  X(SteamAuthenticate)                  \
  X(QuickAuthenticate)                  \
  X(FinishSession)                      \
  X(UnlockRecipe)                       \
  X(UnlockBuilding)                     \
  X(SetModules)                         \
  X(MarkCheater)                        \
  X(BanUser)                            \
  X(UnlockSkin)                         \
  X(UnlockItemSkin)                     \
  X(SetUserEntity)                      \
  X(GetUserEntity)                      \
  X(TakeUserEntity)                     \
  X(DeleteUserEntity)                   \
  X(GetUserQuests)                      \
  X(SetQuestProgress)                   \
  X(SetQuestCompleted)                  \
  X(SetQuestViewed)                     \
  X(TakeQuestRewards)                   \
  X(ShopTransaction)                    \
  X(RepairTransaction)                  \
  X(SlotMachineTransaction)             \
  X(ChangeCoins)                        \
  X(ChangeRank)                         \
  X(InsertScore)                        \
  X(GetRewards)                         \
  X(TakeRewards)                        \
  X(TakeInboxEntry)                     \
  X(GetBounties)                        \
  X(CheckBounty)                        \
  X(RewardBounty)                       \
  X(LogAuth)                            \
  X(GetEvents)                          \
  X(GetDropRates)                       \
  X(KeepRewards)

enum class RepositoryRequestKind : std::uint8_t {
#define VELMORAN_X(name) name,
  VELMORAN_REPOSITORY_REQUESTS(VELMORAN_X)
#undef VELMORAN_X
};

inline constexpr std::size_t kRepositoryRequestKinds = 39;

// The kind's name ("ShopTransaction"), or nothing for a number past the table.
std::string_view repository_request_name(RepositoryRequestKind kind);
std::optional<RepositoryRequestKind> repository_request_kind(std::string_view name);

// The request records. Fields that only a remote repository would read are
// left out; the local execution ignores them.
namespace request {
struct RestorePurchases {};
struct IncreasePrestige {
  std::string uid;
  std::string session_token;
  std::vector<std::int32_t> skin_ids;
  std::vector<std::uint16_t> item_kinds;
  Entity entity;
  // Made by the sender, unique per change; a repeated id is answered as the
  // first time and changes nothing. 0: none (every request applies).
  std::uint64_t operation_id = 0;
};
struct Ping {
  std::string text;
};
struct Authenticate {
  std::string uid;
  AuthenticatorUserData user;
  std::string server;  // stored as the account's latest_server
  Entity entity;
};
struct SteamAuthenticate {
  std::string uid;
  Entity entity;
};
struct QuickAuthenticate {
  std::string uid;
  std::string token;  // the access token of a quick login
  std::string server;
  Entity entity;
};
struct FinishSession {
  std::string uid;
  std::string session_token;
};
struct UnlockRecipe {
  std::string uid;
  std::string session_token;
  std::uint32_t recipe = 0;
};
struct UnlockBuilding {
  std::string uid;
  std::string session_token;
  std::uint32_t building = 0;
};
struct SetModules {
  std::string uid;
  std::string session_token;
  std::string modules;  // the client's module report, one module a line
  std::string address;
};
struct MarkCheater {};
// A user's ban as the store keeps it: the end in UTC seconds since 1970
// (infinite: for good), or the lifting of the ban.
struct BanUser {
  std::string uid;
  double until_utc = 0.0;
  bool lift = false;
};
struct UnlockSkin {
  std::string uid;
  std::string session_token;
  std::uint32_t skin = 0;
};
struct UnlockItemSkin {
  std::string uid;
  std::string session_token;
  std::uint32_t item = 0;
  std::uint32_t skin = 0;
};
struct SetUserEntity {
  std::string uid;
  std::string session_token;
  std::string name;
  std::string value;
  Entity entity;
};
struct GetUserEntity {
  std::string uid;
  std::string session_token;
  std::string name;
  Entity entity;
};
struct TakeUserEntity {
  std::string uid;
  std::string session_token;
  std::string name;
  Entity entity;
};
struct DeleteUserEntity {
  std::string uid;
  std::string session_token;
  std::string name;
};
struct GetUserQuests {
  std::string uid;
  Entity entity;
};
struct SetQuestProgress {
  std::string uid;
  std::string quest;
};
struct SetQuestCompleted {
  std::string uid;
  std::string quest;
};
struct SetQuestViewed {};
struct TakeQuestRewards {
  std::string uid;
  std::string quest;
};
struct ShopTransaction {
  std::string uid;
  std::string session_token;
  std::array<std::uint8_t, 16> purchase{};  // the shop pipeline's record, carried back unread
  Entity entity;
  std::int32_t delta = 0;
};
struct RepairTransaction {
  std::array<std::uint8_t, 32> repair{};  // the repair pipeline's record, carried back unread
  std::string uid;
  std::string session_token;
  Entity entity;
  std::int32_t delta = 0;
};
struct SlotMachineTransaction {
  std::string uid;
  Entity entity;
  std::int32_t delta = 0;
};
struct ChangeCoins {
  std::string uid;
  std::string session_token;
  Entity entity;
  std::int32_t amount = 0;
  bool set = false;
  // Made by the sender for an addition; see IncreasePrestige. 0: none.
  std::uint64_t operation_id = 0;
};
struct ChangeRank {
  std::string uid;
  Entity entity;
  std::int32_t level = 0;
  std::int32_t experience = 0;
  bool force = false;
  // The account's prestige the progress was reached at; a store whose record
  // has another (a prestige came first) refuses the report, which would
  // otherwise give back the level the prestige took. Negative: not checked.
  std::int32_t prestige = -1;
};
struct InsertScore {};
struct GetRewards {
  Entity entity;
};
struct TakeRewards {
  std::string uid;
  std::string session_token;
  Entity entity;
};
struct TakeInboxEntry {
  Entity entity;
};
struct GetBounties {};
struct CheckBounty {
  std::string bounty;
  Entity entity;
};
struct RewardBounty {
  std::string bounty;
  Entity entity;
};
struct LogAuth {};
struct GetEvents {};
struct GetDropRates {};
// Rewards taken for an account whose player was gone by the answer: the
// store keeps them, and the account's next TakeRewards hands them out.
struct KeepRewards {
  std::string uid;
  std::string session_token;
  std::vector<Reward> rewards;
};
}  // namespace request

namespace detail {
template <class Leading, class... Kinds>
struct RequestVariant {
  using type = std::variant<Kinds...>;
};
}  // namespace detail

// The variant's index is the kind's number.
#define VELMORAN_X(name) , request::name
using RepositoryRequest = detail::RequestVariant<void VELMORAN_REPOSITORY_REQUESTS(VELMORAN_X)>::type;
#undef VELMORAN_X
static_assert(std::variant_size_v<RepositoryRequest> == kRepositoryRequestKinds);

RepositoryRequestKind repository_request_kind(const RepositoryRequest& request);

// A sign-in (VK, Steam or quick key): its answer only matters to a client
// still waiting for it, and it may wait on the backend's private-data fetch.
bool is_sign_in(const RepositoryRequest& request);

// The three-state outcome of an answer: done with a value, Empty (nothing
// there, or no local operation) or Failed (the operation failed for good).
enum class OutcomeState : std::uint8_t { done, empty, failed };

template <class T>
struct Outcome {
  OutcomeState state = OutcomeState::empty;
  T value{};  // meaningful when done

  static Outcome done(T v) { return {OutcomeState::done, std::move(v)}; }
  static Outcome empty() { return {OutcomeState::empty, T{}}; }
  static Outcome failed() { return {OutcomeState::failed, T{}}; }
  bool is_done() const { return state == OutcomeState::done; }
};

struct CoinsValue {
  std::int32_t coins = 0;
  std::int32_t coins_age = 0;
  bool operator==(const CoinsValue&) const = default;
};
struct RankValue {
  std::int32_t level = 0;
  std::int32_t experience = 0;
  bool operator==(const RankValue&) const = default;
};
// No local operation produces quests, rewards, inbox entries or bounties;
// their answers are always Empty, Failed or empty lists. Rewards come only
// from a remote repository, which this server does not have. The local store
// lists no game events either (an empty list).
struct NoRecord {};

namespace response {
struct Pong {
  std::string text;
};
struct QuestUpdated {
  std::string uid;
  std::string quest;
};
struct QuestRewardsResult {
  std::string uid;
  std::string quest;
};
struct Authenticated {
  std::string uid;
  Outcome<backend::UserData> account;
  Entity entity;
};
struct UserEntity {
  std::string name;
  Outcome<std::string> value;
  Entity entity;
};
struct UserQuests {
  std::string uid;
  Outcome<std::vector<NoRecord>> quests;
  Entity entity;
};
struct ShopTransactionDone {
  std::string uid;
  std::array<std::uint8_t, 16> purchase{};
  Entity entity;
  Outcome<CoinsValue> coins;
};
struct UserEntitySaved {
  std::string uid;
  std::string name;
  Entity entity;
  // Done when the text is stored; Failed when the store refused it.
  Outcome<bool> saved{};
};
struct RepairTransactionDone {
  std::array<std::uint8_t, 32> repair{};
  std::string uid;
  Entity entity;
  Outcome<CoinsValue> coins;
};
struct SlotMachineTransactionDone {
  std::string uid;
  Entity entity;
  Outcome<CoinsValue> coins;
  std::int32_t delta = 0;
};
struct CoinsChanged {
  std::string uid;
  Entity entity;
  Outcome<CoinsValue> coins;
};
struct RankChanged {
  std::string uid;
  Entity entity;
  Outcome<RankValue> rank;
};
struct Rewards {
  Outcome<std::vector<Reward>> rewards;
  Entity entity;
};
struct InboxEntry {
  Outcome<NoRecord> entry;
  Entity entity;
};
struct Bounties {
  Outcome<std::vector<NoRecord>> bounties;
};
struct BountyResult {
  std::string bounty;
  Outcome<NoRecord> result;
  Entity entity;
};
struct PrestigeIncreased {
  std::string uid;
  Entity entity;
  Outcome<bool> result;
};
struct Events {
  Outcome<std::vector<backend::GameEvent>> events;
};
struct DropRates {
  Outcome<std::unordered_map<std::string, double>> rates;
};
}  // namespace response

// The 19 answer kinds; the variant's index is the kind's number.
namespace response {
// The bans still running in the store, sent by the worker once the store is
// open and before it answers any request (so before any sign-in settles).
// `loaded_at_utc`: the UTC seconds the bans' ends were compared with.
struct StoredBans {
  std::vector<StoredBan> bans;
  double loaded_at_utc = 0.0;
};
}  // namespace response

using RepositoryResponse =
    std::variant<response::Pong, response::QuestUpdated, response::QuestRewardsResult, response::Authenticated,
                 response::UserEntity, response::UserQuests, response::ShopTransactionDone, response::UserEntitySaved,
                 response::RepairTransactionDone, response::SlotMachineTransactionDone, response::CoinsChanged,
                 response::RankChanged, response::Rewards, response::InboxEntry, response::Bounties,
                 response::BountyResult, response::PrestigeIncreased, response::Events, response::DropRates,
                 response::StoredBans>;

// The one-byte result of a prestige answer: 0 or 1 (done, the flag) when
// the store applied it, 2 Empty, 3 Failed (refused).
std::uint8_t prestige_result_code(const Outcome<bool>& result);

// What becomes of a failed store or backend operation.
enum class FailureClass : std::uint8_t { empty, failed, retry };
FailureClass classify_backend_error(const backend::BackendError& error, bool may_retry);

// The printed form of an error for the worker's log line: the variant name
// and its contents ("ResponseError { code: 404, message: None }").
std::string describe_backend_error(const backend::BackendError& error);

// handle_repository_request's result: no answer, an answer, or a retry with
// the error that caused it (only while may_retry is set).
struct NoAnswer {};
struct RetryRequest {
  backend::BackendError error;
};
using RepositoryResult = std::variant<NoAnswer, RepositoryResponse, RetryRequest>;

// Executes the request's kind once on the store.
RepositoryResult handle_repository_request(backend::SqliteLocalClient& client, const RepositoryRequest& request,
                                           bool may_retry);

}  // namespace velmoran::modules::authentication
