/*
 * Turns a player's pick into its consequences in one pass: the pick is stored, analytics events
 * are written, a helper chosen by skill applies the effect, and the tree goes back to collecting
 * (state 2) or is finished (state 3). The helpers reach the world through the pointers of the
 * shared context and return early when one they need is null, so a pick still counts when its
 * effect cannot be applied. The pick must be stored before the next offer is drawn, because the
 * draw leaves out stored skills.
 */
#include "backend_client/account_operations.h"
#include "modules/skilltree/selection.h"

#include <cstdint>
#include <string>
#include <tuple>

#include "modules/authentication/user_cache.h"
#include "modules/inventory/item_stack.h"
#include "modules/inventory/items_database.h"
#include "modules/network/protos/main.msg.h"
#include "modules/progression/skill_names.h"
#include "modules/skilltree/offer.h"
#include "utils/log.h"

namespace velmoran::modules::skilltree {
namespace {

using progression::Skill;
using progression::SkillKind;

const std::string* user_id_of(const SkillSelectionContext& context, ecs::Entity player) {
  const auto* link = context.links == nullptr ? nullptr : context.links->get(player);
  return link == nullptr ? nullptr : &link->user_id;
}

// Changes no balance itself but sends a request through the backlog. The player needs a link to a
// user id and a cached user under that id, since the request carries that user's id and session
// token; without them no coins are requested.
void give_coins(SkillSelectionContext& context, ecs::Entity player, std::int32_t amount) {
  if (context.cache == nullptr || context.sender == nullptr || context.backlog == nullptr) return;
  const std::string* user_id = user_id_of(context, player);
  if (user_id == nullptr) return;
  const authentication::CachedUser* user = authentication::user_cache_lookup(*context.cache, *user_id);
  if (user == nullptr) return;
  // A closed channel drops it: the worker is gone with the world.
  (void)context.backlog->send(*context.sender,
                              authentication::request::ChangeCoins{.uid = user->data.id,
                                                                   .session_token = user->data.session_token,
                                                                   .entity = player,
                                                                   .amount = amount,
                                                                   .set = false,
                                                                   .operation_id = backend::new_operation_id()});
}

// Health grows by the same ratio as the maximum: 50 of 100 with an increase of 15 becomes 57.5 of
// 115. The old maximum is copied first because both new values are computed from it.
void raise_max_health(SkillSelectionContext& context, ecs::Entity player, float increase) {
  health::HealthComponent* health = context.healths == nullptr ? nullptr : context.healths->get_mut(player);
  if (health == nullptr) return;
  const float old_max = health->max_health.value;
  const float new_max = old_max + increase;
  // The share of the maximum stays; below 0.01 there is no share to keep and
  // health stays as it is.
  if (old_max >= 0.01f) health->health.set(health->health.value / old_max * new_max);
  health->max_health.set(new_max);
}

// The item travels as an event instead of being put into an inventory here. For a player without a
// user link, `source` stays as make_item_stack left it.
void give_murderer(SkillSelectionContext& context, ecs::Entity player) {
  if (context.inventory_adds == nullptr) return;
  auto record = inventory::find_item_record(inventory::item::Murderer);
  if (!record) {
    VLOG_WARN("velmoran::modules::skilltree", "the murdereritem skill gives no item: the items settings have no murderer");
    return;
  }
  inventory::ItemStack stack = inventory::make_item_stack(std::move(*record), 1);
  if (const std::string* user_id = user_id_of(context, player)) stack.source = *user_id;
  context.inventory_adds->write(inventory::InventoryAddEvent{std::move(stack), "skill", player, true});
}

void apply_skill(SkillSelectionContext& context, ecs::Entity player, Skill skill) {
  switch (skill) {
    case SkillKind::coins50: give_coins(context, player, kCoins50); break;
    case SkillKind::coins100: give_coins(context, player, kCoins100); break;
    case SkillKind::health15: raise_max_health(context, player, context.config.health15_increase); break;
    case SkillKind::health30: raise_max_health(context, player, context.config.health30_increase); break;
    case SkillKind::murdereritem: give_murderer(context, player); break;
    default: break;  // the others act where the skill is looked up
  }
}

void describe(SkillSelectionContext& context, ecs::Entity player, std::string name, Skill skill) {
  if (context.analytics == nullptr) return;
  context.analytics->write(
      accounts::AnalyticsEvent{player, std::move(name), {{"skill", std::string(progression::skill_name(skill))}}});
}

}  // namespace

// Does not check that an offer is open, so the caller must do so: the system calls this for trees
// in state 1 alone.
bool handle_skill_selection(std::span<const network::AnyMessage> received, ecs::Entity player,
                            progression::SkillTreeComponent& tree, SkillSelectionContext& context) {
  const protos::InputSelectSkill* selection = nullptr;
  for (const network::AnyMessage& message : received) {
    if ((selection = message.as<protos::InputSelectSkill>()) != nullptr) break;
  }
  if (selection == nullptr) return false;
  if (selection->skill_idx != 0 && selection->skill_idx != 1) return true;

  const Skill picked = selection->skill_idx == 0 ? tree.left_skill : tree.right_skill;
  tree.selected_skills.push_back(picked);
  // Both offered skills are reported now, as the draw further down overwrites left and right. One
  // pick gives three events: two offers and one selection.
  describe(context, player, "offer_skill", tree.left_skill);
  describe(context, player, "offer_skill", tree.right_skill);
  describe(context, player, "select_skill", picked);
  apply_skill(context, player, picked);

  const std::int64_t made = tree.current_level.value;
  // Signed 64-bit arithmetic keeps the tests below sound: with no sets, `sets - 1` is -1 and not a
  // huge unsigned number, and `made + 1` cannot overflow.
  const std::int64_t sets = static_cast<std::int64_t>(context.config.sets.size());
  tree.current_level.set(static_cast<std::int32_t>(made + 1));
  tree.offer_dirty = true;
  // With three sets, the picks at levels 0 and 1 lead on to sets 1 and 2, and the pick at level 2
  // ends the tree. The first test keeps a negative level from turning into a huge index.
  if (made + 1 >= 0 && made < sets - 1) {
    const auto next = static_cast<std::size_t>(made + 1);
    tree.current_exp.set(0);
    tree.target_exp.set(context.config.target_exp(next));
    tree.state = 2;
    // `selected_skills` already holds the pick made in this call, so the new offer can repeat it
    // only as the fallback skill.
    std::tie(tree.left_skill, tree.right_skill) = offer_skills(context.config.sets[next], tree.selected_skills);
  } else {
    // The end leaves the last offer and the experience values in place; the state alone tells that
    // no choice follows.
    tree.state = 3;
    if (context.quests != nullptr) {
      context.quests->write(progression::QuestEvent{
          .entity = player, .count = 1, .kind = progression::kQuestSkillTreeCompleted});
    }
  }
  return true;
}

}  // namespace velmoran::modules::skilltree
