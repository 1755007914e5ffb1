#pragma once
// The shop pipeline: `shop_input` takes the client's request into the
// player's ShopComponent (while the client's shop request window has room),
// the rows below refuse what they must, the limit-to-fit step lowers the
// count to what the inventory takes in, and `shop` sends the coin transaction.
// When the repository answers, the purchase is given ("shop") and answered
// with flag true, reason 3; a refused transaction is answered with flag
// false, reason 0. Reasons: 2 not sold or not unlocked, 4 event not running,
// 0 too few coins (or not signed in; a price beyond 2^31-1 is never payable).
#include <array>
#include <cstdint>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/crafting/accounts_view.h"
#include "modules/crafting/components.h"
#include "modules/crafting/pipeline.h"
#include "modules/gameevents/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/shop.msg.h"

namespace velmoran::modules::crafting {

struct ShopView {
  explicit ShopView(ecs::World& world);
  void start(ecs::Entity, ShopComponent&) {}

  const Product* product(inventory::ItemType kind) const;

  const Products* products;
  const gameevents::EventManager* events;
  AccountsView accounts;
};

namespace shop_rules {
bool on_sale(ShopView& view, ecs::Entity player, const ShopRequest& request);
bool event_running(ShopView& view, ecs::Entity player, const ShopRequest& request);
bool unlocked(ShopView& view, ecs::Entity player, const ShopRequest& request);
bool can_pay(ShopView& view, ecs::Entity player, const ShopRequest& request);
}  // namespace shop_rules

// The price of `count` items at `unit` coins, in 64 bits; none beyond 2^31-1
// (what a coin transaction can carry) or below 0.
std::optional<std::int32_t> total_price(std::int64_t unit, std::uint32_t count);

// A product's unit price while a Sale event runs: `unit` times the sale's
// factor, truncated, at least 1 coin. Without a sale (or with a factor that
// is not a number) the price stays as it is.
std::int64_t sale_price(std::int64_t unit, const gameevents::EventManager* events);

struct ShopPipeline {
  using Holder = ShopComponent;
  using Request = ShopRequest;
  using View = ShopView;
  using Row = pipeline::CheckRow<View, Request>;
  using Reads = ecs::Types<Products, gameevents::EventManager, authentication::AuthenticationComponent>;
  using Writes = ecs::Types<ShopComponent, network::NetworkComponent, authentication::AuthCache,
                            core::gameworld::PerfStatistics>;

  static std::vector<ShopRequest>& pending(ShopComponent& holder) { return holder.requests; }
  static protos::ShopResponse answer(const ShopRequest& request, bool flag, std::uint32_t reason) {
    return answer_id(request.id, flag, reason);
  }
  static protos::ShopResponse answer_id(std::int32_t id, bool flag, std::uint32_t reason) {
    protos::ShopResponse out;
    out.id = id;
    out.flag = flag;
    out.reason = reason;
    return out;
  }

  static constexpr std::uint32_t kBought = 3;
  static constexpr std::uint32_t kNotPaid = 0;
  static constexpr std::array kChecks = {
      Row{"shop_check_type", "ShopSystemCheckType", &shop_rules::on_sale, 2},
      Row{"shop_check_event", "ShopSystemCheckEvent", &shop_rules::event_running, 4},
      Row{"shop_check_unlocked", "ShopSystemCheckUnlocked", &shop_rules::unlocked, 2},
      Row{"shop_check_coins", "ShopSystemCheckCoins", &shop_rules::can_pay, kNotPaid},
  };
};

}  // namespace velmoran::modules::crafting
