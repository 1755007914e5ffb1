/*
 * Decides whether a shop request may go on and what it costs. The rules look up the product
 * through ShopView and return a plain yes or no; the reason sent to the client comes from the
 * rule's row in ShopPipeline. can_pay prices with sale_price and then total_price, the same pair
 * ShopSystem charges with, so a change to either moves both the check and the charge.
 */
#include "modules/crafting/systems/shop_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "modules/crafting/rule_helpers.h"

namespace velmoran::modules::crafting {

// A missing product list or event manager is kept as null, and the users of these pointers have to
// allow for it.
ShopView::ShopView(ecs::World& world)
    : products(world.try_fetch<Products>()), events(world.try_fetch<gameevents::EventManager>()), accounts(world) {}

const Product* ShopView::product(inventory::ItemType kind) const {
  if (products == nullptr) return nullptr;
  const auto found = products->products.find(kind);
  return found == products->products.end() ? nullptr : &found->second;
}

std::optional<std::int32_t> total_price(std::int64_t unit, std::uint32_t count) {
  if (unit < 0) return std::nullopt;
  const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
  // Dividing the limit avoids a product that could overflow: for 3000 items the highest unit price
  // is 2147483647 / 3000 = 715827, so 1000000 is refused. A count of 0 skips the division and
  // costs 0.
  if (count != 0 && unit > limit / static_cast<std::int64_t>(count)) return std::nullopt;
  return static_cast<std::int32_t>(unit * static_cast<std::int64_t>(count));
}

std::int64_t sale_price(std::int64_t unit, const gameevents::EventManager* events) {
  if (events == nullptr || !gameevents::is_game_event_active(*events, gameevents::GameEventKind::Type::Sale)) {
    return unit;
  }
  const float coef = gameevents::active_event_coef(*events, gameevents::GameEventKind::Type::Sale, 1.0f);
  // A price of 15 at factor 0.5 gives 7.5 and becomes 7; a price of 1 gives 0, which the last line
  // raises to 1.
  const double reduced = std::trunc(static_cast<double>(unit) * static_cast<double>(coef));
  // Must come before the cast below, as NaN passes the range comparison and has no integer value.
  if (std::isnan(reduced)) return unit;
  // Beyond what a coin transaction carries: total_price refuses it.
  if (reduced >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::int64_t{1} << 32;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(reduced));
}

namespace shop_rules {

bool on_sale(ShopView& view, ecs::Entity, const ShopRequest& request) {
  return view.product(request.item_type) != nullptr;
}

bool event_running(ShopView& view, ecs::Entity, const ShopRequest& request) {
  const Product* product = view.product(request.item_type);
  return product != nullptr && event_allows(view.events, product->event);
}

bool unlocked(ShopView& view, ecs::Entity player, const ShopRequest& request) {
  const Product* product = view.product(request.item_type);
  // The account is asked only for products that need unlocking, so the others pass for players
  // without one.
  return product != nullptr && (!product->unlock || view.accounts.has_unlocked(player, &backend::UserData::unlocked_recipes,
                                                                               request.item_type));
}

// Coins live in the account: a player who is not signed in has none to pay with.
bool can_pay(ShopView& view, ecs::Entity player, const ShopRequest& request) {
  const Product* product = view.product(request.item_type);
  const backend::UserData* account = view.accounts.account(player);
  if (product == nullptr || account == nullptr) return false;
  const auto price = total_price(sale_price(product->price, view.events), request.count);
  return price && *price <= account->coins;
}

}  // namespace shop_rules
}  // namespace velmoran::modules::crafting
