#pragma once
// `execute_cheat_command`: one administrator command typed in the game
// client. It checks the sender's right, logs the command, and dispatches on
// the first word to one command of the table (commands_*.cpp). Answers, item
// gives and inventory clearing are collected in the run's lists and applied
// by the input system after every command of the tick ran.
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ecs/world.h"
#include "modules/authentication/components.h"
#include "modules/authentication/repository_queue.h"
#include "modules/cheat/access.h"
#include "modules/inventory/item_stack.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::cheat {

inline constexpr std::string_view kCheatLogTarget = "velmoran::modules::cheat";

// Bounds of the counts the item and spawn commands accept.
inline constexpr std::int32_t kMaxItemCount = 10'000;
inline constexpr std::int32_t kMaxSpawnCount = 100;
// Bounds of "fps".
inline constexpr std::int32_t kMaxFps = 1'000;
// The count "item" must carry to create coins.
inline constexpr std::int32_t kCoinConfirmation = 8317;

struct CheatAnswer {
  std::string text;
  ecs::Entity recipient;
};

// The lists of one input-system run; empty at its start, applied at its end.
struct CheatRunLists {
  std::vector<std::pair<ecs::Entity, inventory::ItemStack>> pending_item_gives;
  std::vector<ecs::Entity> inventories_to_clear;
  std::vector<CheatAnswer> command_answers;
};

// Settings the commands read, fixed at start-up.
struct CheatCommandSettings {
  std::int32_t level_max = 30;  // `entities.player.exp.level_max`
  std::size_t max_nickname_length = 16;
};

// The one command message: its text and the world point sent with it.
struct CheatMessage {
  std::string_view command;
  float x = 0.0f;
  float y = 0.0f;
};

struct CheatCommandContext {
  ecs::World& world;
  ecs::Entity sender;
  // The sender's cached account, when it has signed in.
  authentication::CachedUser* sender_record = nullptr;
  const std::string* sender_user_id = nullptr;
  const CheatRoles& roles;
  const std::vector<std::string>& admin_ids;
  const CheatCommandSettings& settings;
  CheatRunLists& lists;
  authentication::RepositoryBacklog& backlog;
  std::mt19937_64& random;
};

using Words = std::vector<std::string_view>;

void execute_cheat_command(CheatCommandContext& context, const CheatMessage& message);

// A command of the table: its word, whether it is looked up only with two
// or more words, and its handler.
using CommandHandler = void (*)(CheatCommandContext&, const CheatMessage&, const Words&);
struct CheatCommand {
  std::string_view word;
  bool needs_two_words = false;
  CommandHandler handler = nullptr;
};

// The commands of each family, in lookup order.
std::span<const CheatCommand> account_commands();
std::span<const CheatCommand> player_commands();
std::span<const CheatCommand> world_commands();
// The command of a word as the dispatch finds it, or nothing.
const CheatCommand* find_cheat_command(std::string_view word, std::size_t word_count);

// ---- shared lookups ---------------------------------------------------

// The living named entity whose name is nearest to `name` (smallest
// name_distance, first in entity order on ties), when it is near enough: the
// same name, or at most 2 edits and fewer than half the typed characters. An
// empty (or all-blank) name finds nobody.
std::optional<std::pair<ecs::Entity, std::string>> find_player_by_nickname(const ecs::World& world,
                                                                           std::string_view name);
// The first place (entity order) whose name equals `name`, both lower-cased.
std::optional<Vec2> find_place_by_name(const ecs::World& world, std::string_view name);
// Moves the body to the point; false when the body does not exist or the
// point is refused.
bool move_body_to_point(ecs::World& world, ecs::Entity mover, Vec2 point);
// Moves the mover's body to the target's position when both are alive and
// the mover has a body and the target a transform.
void move_body_to_entity(ecs::World& world, ecs::Entity mover, ecs::Entity target);

void answer(CheatCommandContext& context, std::string text);

// The coin kind, which only "item" with the confirmation count creates.
inline constexpr inventory::ItemType kCoinKind = 121;

// The signed-in user id of a living entity, or nothing.
const std::string* user_id_of(const ecs::World& world, ecs::Entity entity);

// A stack of `count` items of the kind, source "cheat" unless `source` is
// cleared, new identity. Nothing when the kind has no record.
std::optional<inventory::ItemStack> command_stack(inventory::ItemType kind, std::uint64_t count,
                                                  bool with_source = true);

}  // namespace velmoran::modules::cheat
