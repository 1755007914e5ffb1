/*
 * Describes the craft checks as data for the shared check pipeline: each row of CraftPipeline
 * joins a system name and a timer name to a rule and the reason for its refusal. The rules get
 * their data through a CraftView instead of searching the world themselves. The answer builder is
 * shared with the final craft step, so refusals and successes have the same form.
 */
#pragma once
// The craft pipeline: `craft_input` takes the client's request into the
// player's CraftComponent, the rows below refuse what they must, the
// limit-to-fit step lowers the count to what the inventory takes in, and
// `craft` makes the items. Reasons: 2 no recipe, 3 event not running,
// 0 level too low, 1 not unlocked or ingredients missing, 4 crafted.
#include <array>
#include <cstdint>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/crafting/accounts_view.h"
#include "modules/crafting/components.h"
#include "modules/crafting/pipeline.h"
#include "modules/crafting/rule_helpers.h"
#include "modules/experience/components.h"
#include "modules/gameevents/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/craft.msg.h"

namespace velmoran::modules::crafting {

// Holds borrowed pointers into the world, so it must not outlive the resources and storages it was
// built from.
struct CraftView {
  explicit CraftView(ecs::World& world);
  // Empty because the view keeps nothing per player: the rules are handed the player on each call.
  void start(ecs::Entity, CraftComponent&) {}

  // Null when there are no recipes at all or none for this kind.
  const Recipe* recipe(inventory::ItemType kind) const;

  const Recipes* recipes;
  const gameevents::EventManager* events;
  const ecs::Storage<experience::ExperienceComponent>* experience;
  const ecs::Storage<inventory::InventoryComponent>* inventories;
  AccountsView accounts;
};

namespace craft_rules {
bool has_recipe(CraftView& view, ecs::Entity player, const CraftRequest& request);
bool event_running(CraftView& view, ecs::Entity player, const CraftRequest& request);
bool level_reached(CraftView& view, ecs::Entity player, const CraftRequest& request);
bool unlocked(CraftView& view, ecs::Entity player, const CraftRequest& request);
bool has_ingredients(CraftView& view, ecs::Entity player, const CraftRequest& request);
}  // namespace craft_rules

struct CraftPipeline {
  using Holder = CraftComponent;
  using Request = CraftRequest;
  using View = CraftView;
  using Row = pipeline::CheckRow<View, Request>;
  using Reads = ecs::Types<Recipes, gameevents::EventManager, experience::ExperienceComponent,
                           inventory::InventoryComponent, authentication::AuthenticationComponent>;
  using Writes = ecs::Types<CraftComponent, network::NetworkComponent, authentication::AuthCache,
                            core::gameworld::PerfStatistics>;

  // Returned by reference, so changes to the list reach the component itself.
  static std::vector<CraftRequest>& pending(CraftComponent& holder) { return holder.requests; }
  // The request's id is echoed, which ties the answer to the message that asked for it.
  static protos::CraftResponse answer(const CraftRequest& request, bool flag, std::uint32_t reason) {
    protos::CraftResponse out;
    out.id = request.id;
    out.flag = flag;
    out.reason = reason;
    return out;
  }

  // Differs from the reasons in the rows below, which use 0 to 3.
  static constexpr std::uint32_t kCrafted = 4;
  // The recipe check stands first because the other rules also fail without a recipe: with the
  // level row ahead of it, an unknown recipe would be refused with 0 instead of 2. The last two
  // rows share reason 1, so the answer does not tell a locked recipe from missing ingredients.
  static constexpr std::array kChecks = {
      Row{"craft_check_type", "CraftSystemCheckType", &craft_rules::has_recipe, 2},
      Row{"craft_check_event", "CraftSystemCheckEvent", &craft_rules::event_running, 3},
      Row{"craft_check_level", "CraftSystemCheckLevel", &craft_rules::level_reached, 0},
      Row{"craft_check_unlocked", "CraftSystemCheckUnlocked", &craft_rules::unlocked, 1},
      Row{"craft_check_resources", "CraftSystemCheckResources", &craft_rules::has_ingredients, 1},
  };
};

}  // namespace velmoran::modules::crafting
