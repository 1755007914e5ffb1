// What the clients receive: full state on entering, changed values only
// afterwards, the order of one client's messages, the conversions of the
// component catalogue, the private data and the clearing of change flags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "entities/components.h"
#include "modules/authentication/components.h"
#include "modules/buff/components.h"
#include "modules/building/components.h"
#include "modules/character/components.h"
#include "modules/consumer/components.h"
#include "modules/drop/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/components.h"
#include "modules/producer/components.h"
#include "modules/portal/components.h"
#include "modules/replication/component_blocks.h"
#include "modules/sacrifices/components.h"
#include "modules/script/components.h"
#include "modules/stamina/components.h"
#include "modules/traps/components.h"
#include "modules/replication/replication_world.h"

namespace velmoran::modules::replication {
namespace replication_cases {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing::ReplicationWorld;

// Builds a health component by writing the values directly. The flags keep their defaults, whereas
// set would also raise dirty, so a test can give an entity its starting health without marking it
// as a change.
health::HealthComponent health_of(float value, float max) {
  health::HealthComponent h;
  h.health.value = value;
  h.max_health.value = max;
  return h;
}

// The one ReplicateUpdate / ReplicateAdd about `id` the client got in the last tick.
template <class Envelope>
std::optional<Envelope> about(ReplicationWorld& w, ecs::Entity client, std::uint64_t id) {
  // Stays empty when the client got no such message, so callers use the result both to read a
  // message and to check that none came. The search covers only envelopes of the requested type,
  // so an add does not count when an update is asked for.
  std::optional<Envelope> found;
  for (const Envelope& m : w.of_type<Envelope>(client)) {
    if (m.id != id) continue;
    // A duplicate fails the test but the loop goes on, and the last match is returned. EXPECT is
    // needed here because GoogleTest's fatal ASSERT macros work only in functions that return
    // void, and this one returns a value.
    EXPECT_FALSE(found.has_value()) << "two messages about one entity";
    found = m;
  }
  return found;
}

// Follows one entity through four runs: an add with everything, silence, an update with two single
// values, silence again. Two clients stand close enough to see the wolf, so the third run can also
// compare what each of them received.
TEST(ReplicationTest, FullStateOnEnteringThenOnlyChangedValuesAndNothingWithoutChange) {
  ReplicationWorld w;
  const ecs::Entity a = w.add_client({500.0f, 500.0f});
  const ecs::Entity b = w.add_client({510.0f, 500.0f});
  const ecs::Entity wolf = w.spawn({505.0f, 505.0f});
  w.world.insert(wolf, health_of(30.0f, 40.0f));
  // The entity type travels in the add's own type field and not as a component message. That is
  // why the component list below has exactly two entries, transform and health, although three
  // components are involved.
  w.world.insert(wolf, entities::EntityTypeComponent{static_cast<entities::EntityType>(57)});
  const std::uint64_t id = w.id_of(wolf);

  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, a, id);
  ASSERT_TRUE(add);
  EXPECT_EQ(add->type, 57u);
  const auto components = w.components_of(*add);
  ASSERT_THAT(components, SizeIs(2));
  EXPECT_EQ(components[0].type, protos::MessageType::TransformComponentRepl) << "block order";
  // as gives a typed pointer into the received message and null when the message is of another
  // type, so each cast is asserted before it is read.
  const auto* transform = components[0].as<protos::TransformComponentRepl>();
  ASSERT_NE(transform, nullptr);
  EXPECT_THAT(transform->position, ElementsAre(505.0f, 505.0f));
  ASSERT_TRUE(transform->rotation);
  const auto* health = components[1].as<protos::HealthComponentRepl>();
  ASSERT_NE(health, nullptr);
  ASSERT_TRUE(health->health && health->max_health) << "the full form has every value, dirty or not";
  EXPECT_EQ(health->health->value, 30.0f);
  EXPECT_EQ(health->max_health->value, 40.0f);

  w.tick();
  // The emptiness check covers the whole message list, not just the wolf. The entities that
  // entered in the first run must not be added a second time, and no flag may still count as a
  // change.
  EXPECT_THAT(w.messages(a), IsEmpty()) << "nothing changed: no update";
  EXPECT_THAT(w.messages(b), IsEmpty());

  // One value in each of two components is changed. Both must arrive in a single update, with
  // transform still ahead of health, which is what the indexes into changed rely on.
  w.world.get_mut<health::HealthComponent>(wolf)->health.set(25.0f);
  w.world.get_mut<TransformComponent>(wolf)->rotation.set(2.0f);
  w.tick();
  const auto update = about<protos::ReplicateUpdate>(w, a, id);
  ASSERT_TRUE(update);
  const auto changed = w.components_of(*update);
  ASSERT_THAT(changed, SizeIs(2));
  const auto* moved = changed[0].as<protos::TransformComponentRepl>();
  ASSERT_NE(moved, nullptr);
  // Position is a plain list in the message, so it has no separate absent state as rotation has.
  // An empty list stands for "not changed", and a reader must not take it for a place.
  EXPECT_THAT(moved->position, IsEmpty()) << "an unchanged position is sent as an empty list";
  ASSERT_TRUE(moved->rotation);
  EXPECT_EQ(moved->rotation->value, 2.0f);
  const auto* hurt = changed[1].as<protos::HealthComponentRepl>();
  ASSERT_NE(hurt, nullptr);
  ASSERT_TRUE(hurt->health);
  EXPECT_EQ(hurt->health->value, 25.0f);
  EXPECT_FALSE(hurt->max_health) << "unchanged values are left out";

  const auto other = about<protos::ReplicateUpdate>(w, b, id);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->equals(*update)) << "every client keeping the entity gets the same update";

  w.tick();
  EXPECT_THAT(w.messages(a), IsEmpty()) << "a change goes out once";
}

// Checks the drop component in both forms, with a count too large for a signed 32-bit number and
// an optional tag that is cleared later on. In the changed form, a cleared tag and an untouched
// one both arrive as an absent value.
TEST(ReplicationTest, ALyingItemShowsItsKindCountAndOwnerTagThenOnlyWhatChanged) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity item = w.spawn({502.0f, 500.0f});
  drop::DropComponent lying;
  lying.item_type.value = inventory::item::Log;
  // The count is above 2147483647, the largest signed 32-bit value, yet fits in an unsigned one.
  // If the conversion went through a signed 32-bit integer, it would come out as 4000000000 -
  // 4294967296 = -294967296.
  lying.item_count.value = 4000000000u;
  lying.lock_hash.value = "ab12cd34";
  w.world.insert(item, lying);
  const std::uint64_t id = w.id_of(item);

  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, client, id);
  ASSERT_TRUE(add);
  const auto shown = w.components_of(*add);
  ASSERT_THAT(shown, SizeIs(2));
  const auto* full = shown[1].as<protos::DropComponentRepl>();
  ASSERT_NE(full, nullptr) << "the drop block follows the transform";
  ASSERT_TRUE(full->item_type && full->item_count && full->lock_hash);
  EXPECT_EQ(full->item_type->value, static_cast<std::int32_t>(inventory::item::Log));
  EXPECT_EQ(full->item_count->value, 4000000000u) << "counts above 2^31 stay unsigned";
  EXPECT_EQ(full->lock_hash->value, "ab12cd34");

  auto* changing = w.world.get_mut<drop::DropComponent>(item);
  // Resetting the inner value cannot touch the flag of the field around it, so dirty is raised by
  // hand on the next line. Without that the run would see no change and send no update.
  changing->lock_hash.value.reset();
  changing->lock_hash.dirty = true;
  w.tick();
  const auto update = about<protos::ReplicateUpdate>(w, client, id);
  ASSERT_TRUE(update);
  const auto changed = w.components_of(*update);
  // Only the drop block is in the update, since the transform did not change. The block is sent
  // even though none of its three values ends up present: the raised flag decides whether it goes
  // out, not whether there is a value to carry.
  ASSERT_THAT(changed, SizeIs(1));
  const auto* unlocked = changed[0].as<protos::DropComponentRepl>();
  ASSERT_NE(unlocked, nullptr);
  EXPECT_FALSE(unlocked->item_type || unlocked->item_count) << "unchanged values are left out";
  EXPECT_FALSE(unlocked->lock_hash) << "a cleared owner tag is absent, as in the full form of a free item";
}

// Arranges one run in which each kind of message occurs once, then reads the client's list from
// front to back. The order matters as a whole, so the check compares the complete sequence and not
// the presence of single messages.
TEST(ReplicationTest, OneClientsMessagesComeEarlierQueuedThenPrivateThenUpdatesRemovesAdds) {
  ReplicationWorld w(testing::config_of(R"({"server": {"padding": 5.0}})"));
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  w.world.insert(client, stamina::StaminaComponent{});
  const ecs::Entity kept = w.spawn({505.0f, 500.0f});
  const ecs::Entity leaving = w.spawn({495.0f, 500.0f});
  // With the configured padding, 5 units away is in view and 30 units away is not. This entity
  // starts outside at 530 - 500 = 30, and leaving later ends outside at 500 - 470 = 30.
  const ecs::Entity entering = w.spawn({530.0f, 500.0f});
  w.tick();
  // The three adds are the client's own entity, kept and leaving. A client sees itself, and
  // entering is still too far away. This fixes the starting view on which the update, the remove
  // and the add of the next run depend.
  ASSERT_THAT(w.added_ids(client), SizeIs(3));

  network::queue_message(w.network(client), protos::Ping{});  // queued by an earlier system
  w.world.get_mut<stamina::StaminaComponent>(client)->stamina.set(3.0f);
  w.world.get_mut<TransformComponent>(kept)->rotation.set(1.0f);
  // The two moves swap roles: leaving goes from 5 to 30 units away, entering from 30 to 10. Kept
  // stays in place and only turns, so it is the one entity that gets an update.
  w.move(leaving, {470.0f, 500.0f});
  w.move(entering, {510.0f, 500.0f});
  w.tick();

  // Types records every message, ids only the three envelopes that name an entity. Ping and the
  // stamina message therefore add to the first list alone, giving five types and three ids.
  std::vector<protos::MessageType> types;
  std::vector<std::uint64_t> ids;
  for (const protos::AnyMessage& m : w.messages(client)) {
    types.push_back(m.type);
    if (const auto* u = m.as<protos::ReplicateUpdate>()) ids.push_back(u->id);
    if (const auto* r = m.as<protos::ReplicateRemove>()) ids.push_back(r->id);
    if (const auto* a = m.as<protos::ReplicateAdd>()) ids.push_back(a->id);
  }
  EXPECT_THAT(types, ElementsAre(protos::MessageType::Ping, protos::MessageType::StaminaComponentRepl,
                                 protos::MessageType::ReplicateUpdate, protos::MessageType::ReplicateRemove,
                                 protos::MessageType::ReplicateAdd));
  EXPECT_THAT(ids, ElementsAre(w.id_of(kept), w.id_of(leaving), w.id_of(entering)));
}

// The remove must reach those clients that had the entity in view and no others. The far client
// never received an add for the crate, so a remove would name an id it does not know.
TEST(ReplicationTest, DeletedEntityIsRemovedFromEveryClientThatSawIt) {
  ReplicationWorld w;
  const ecs::Entity a = w.add_client({500.0f, 500.0f});
  const ecs::Entity b = w.add_client({505.0f, 500.0f});
  const ecs::Entity far = w.add_client({100.0f, 100.0f});
  const ecs::Entity crate = w.spawn({502.0f, 500.0f});
  // The id is read while the crate still exists, since the removes are checked by id after the
  // entity is gone.
  const std::uint64_t id = w.id_of(crate);
  w.tick();
  w.delete_entity(crate);
  w.tick();
  EXPECT_THAT(w.removed_ids(a), ElementsAre(id));
  EXPECT_THAT(w.removed_ids(b), ElementsAre(id));
  EXPECT_THAT(w.removed_ids(far), IsEmpty());
}

// A station's fill level reaches viewers when it changes.
TEST(ReplicationTest, AStationShowsItsFillLevel) {
  // The viewer gets the station's progress, a value derived from the two counts. The test goes
  // through update_progress, as a change of the counts has to pass through it to become the
  // fraction the message carries.
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity station = w.spawn({503.0f, 500.0f});
  w.world.insert(station, consumer::ConsumerComponent{});
  const std::uint64_t id = w.id_of(station);
  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, client, id);
  ASSERT_TRUE(add);
  ASSERT_TRUE(w.component<protos::ConsumerComponentRepl>(*add));

  auto* fuelled = w.world.get_mut<consumer::ConsumerComponent>(station);
  fuelled->item_count_max = 4;
  fuelled->item_count = 1;
  // Turns the counts into the fill level, here 1 / 4 = 0.25, and it is this value that arrives
  // below. It has to run after both counts are written, as it works from what they hold at that
  // moment.
  consumer::update_progress(*fuelled);
  w.tick();
  const auto update = about<protos::ReplicateUpdate>(w, client, id);
  ASSERT_TRUE(update);
  const auto level = w.component<protos::ConsumerComponentRepl>(*update);
  ASSERT_TRUE(level && level->progress);
  EXPECT_FLOAT_EQ(level->progress->value, 0.25f);
}

// A producer shows its product, store and capacity when it comes into view,
// then only the store as it fills.
TEST(ReplicationTest, AProducerShowsItsStoreThenEachChangeOfIt) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity mine = w.spawn({503.0f, 500.0f});
  // Product and capacity are filled in through value before the insert, and the item count stays
  // at its default. The full form must carry all three, so the zero count arrives as a present 0
  // and not as an absent value.
  producer::ProducerComponent store;
  store.item_type.value = inventory::item::GoldOre;
  store.item_count_max.value = 30;
  w.world.insert(mine, store);
  const std::uint64_t id = w.id_of(mine);
  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, client, id);
  ASSERT_TRUE(add);
  const auto full = w.component<protos::ProducerComponentRepl>(*add);
  ASSERT_TRUE(full && full->item_type && full->item_count && full->item_count_max);
  EXPECT_EQ(full->item_type->value, inventory::item::GoldOre);
  EXPECT_EQ(full->item_count->value, 0);
  EXPECT_EQ(full->item_count_max->value, 30);

  // Only the stored count is set, so the update has item_count = 6 and leaves out product and
  // capacity. A client has to keep those two from the add it got earlier.
  w.world.get_mut<producer::ProducerComponent>(mine)->item_count.set(6);
  w.tick();
  const auto update = about<protos::ReplicateUpdate>(w, client, id);
  ASSERT_TRUE(update);
  const auto changed = w.component<protos::ProducerComponentRepl>(*update);
  ASSERT_TRUE(changed && changed->item_count);
  EXPECT_EQ(changed->item_count->value, 6);
  EXPECT_FALSE(changed->item_type);
  EXPECT_FALSE(changed->item_count_max);
}

// A toggled door: viewers see it closed when it comes into view, then only
// the flip.
TEST(ReplicationTest, ADoorShowsItsStateThenItsToggle) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity door = w.spawn({503.0f, 500.0f});
  w.world.insert(door, interaction::DoorComponent{});
  const std::uint64_t id = w.id_of(door);
  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, client, id);
  ASSERT_TRUE(add);
  const auto shown = w.component<protos::DoorComponentRepl>(*add);
  // This asserts that the value is present, and the next line that it is false. The two must be
  // told apart: an absent is_opened would mean "not changed", while a present false says the door
  // is closed.
  ASSERT_TRUE(shown && shown->is_opened);
  EXPECT_FALSE(shown->is_opened->value);

  w.tick();
  // This asks about the door's id only, and an empty result is the expected outcome. The run
  // before the toggle shows that the update after it comes from the set call and not from the
  // door's first appearance.
  EXPECT_FALSE(about<protos::ReplicateUpdate>(w, client, id)) << "an unchanged door sends nothing";
  w.world.get_mut<interaction::DoorComponent>(door)->is_opened.set(true);
  w.tick();
  const auto update = about<protos::ReplicateUpdate>(w, client, id);
  ASSERT_TRUE(update);
  const auto flipped = w.component<protos::DoorComponentRepl>(*update);
  ASSERT_TRUE(flipped && flipped->is_opened);
  EXPECT_TRUE(flipped->is_opened->value);
}

// A script's image: given to an entity the client already sees, it arrives
// as a change (a new image is flagged changed); a client that comes later
// gets it with the entity; a new picture goes out alone.
TEST(ReplicationTest, AScriptsImageReachesViewersAlreadyThereAndLaterOnes) {
  ReplicationWorld w;
  const ecs::Entity early = w.add_client({500.0f, 500.0f});
  const ecs::Entity sign = w.spawn({503.0f, 500.0f});
  const std::uint64_t id = w.id_of(sign);
  w.tick();
  ASSERT_TRUE(about<protos::ReplicateAdd>(w, early, id));

  // Each field is given as value, is_setted, dirty. The viewer already has the entity and will get
  // no second add, so the image can reach it only through an update, and the raised dirty flags
  // are what put all four values in it.
  w.world.insert(sign, script::ImageComponent{.image = {"sign.png", true, true},
                                              .layer = {"top", true, true},
                                              .scale_x = {1.5f, true, true},
                                              .scale_y = {1.5f, true, true}});
  w.tick();
  const auto update = about<protos::ReplicateUpdate>(w, early, id);
  ASSERT_TRUE(update) << "the viewer already there gets the new image";
  const auto shown = w.component<protos::ImageComponentRepl>(*update);
  ASSERT_TRUE(shown && shown->image && shown->layer && shown->scale_x && shown->scale_y);
  EXPECT_EQ(shown->image->value, "sign.png");
  EXPECT_EQ(shown->layer->value, "top");
  EXPECT_EQ(shown->scale_x->value, 1.5f);
  EXPECT_EQ(shown->scale_y->value, 1.5f);

  // The newcomer is itself an entity that enters the early client's view, so the early client does
  // get a message in this run. The check below therefore looks for an update about the sign and
  // not for an empty list.
  const ecs::Entity late = w.add_client({505.0f, 500.0f});
  w.tick();
  EXPECT_FALSE(about<protos::ReplicateUpdate>(w, early, id)) << "an unchanged image is not sent again";
  const auto add = about<protos::ReplicateAdd>(w, late, id);
  ASSERT_TRUE(add);
  const auto whole = w.component<protos::ImageComponentRepl>(*add);
  ASSERT_TRUE(whole && whole->image && whole->scale_y);
  EXPECT_EQ(whole->image->value, "sign.png");

  // Setting one field raises that field's flag alone. Layer and both scales are still held by the
  // component but stay out of the message, so clients must merge an update into what they have and
  // not replace it.
  w.world.get_mut<script::ImageComponent>(sign)->image.set("open.png");
  w.tick();
  const auto changed = w.component<protos::ImageComponentRepl>(*about<protos::ReplicateUpdate>(w, early, id));
  ASSERT_TRUE(changed && changed->image);
  EXPECT_EQ(changed->image->value, "open.png");
  EXPECT_FALSE(changed->layer || changed->scale_x || changed->scale_y) << "only what changed";
}

// A circle of sacrifices: its target's id when it takes one, and no id once
// the sacrifice completes.
TEST(ReplicationTest, ACircleOfSacrificesShowsItsTargetThenItsEmptying) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity circle = w.spawn({503.0f, 500.0f});
  w.world.insert(circle, sacrifices::SacrificesComponent{});
  const std::uint64_t id = w.id_of(circle);
  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, client, id);
  ASSERT_TRUE(add);
  const auto empty = w.component<protos::SacrificesComponentRepl>(*add);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->target_id.has_value());

  auto* held = w.world.get_mut<sacrifices::SacrificesComponent>(circle);
  // The field is given as value, is_setted, dirty, here with is_setted false. The id 77 is sent
  // all the same, so it is the dirty flag that selects the value for the changed form.
  held->target_id = {std::uint64_t{77}, false, true};
  w.tick();
  const auto taken = about<protos::ReplicateUpdate>(w, client, id);
  ASSERT_TRUE(taken);
  const auto target = w.component<protos::SacrificesComponentRepl>(*taken);
  ASSERT_TRUE(target && target->target_id);
  EXPECT_EQ(target->target_id->value, 77u);

  // Setting no value still raises dirty, so an update goes out and its component message has no
  // target_id. The message itself is the only sign of the change, which is why its presence is
  // asserted before the missing id is checked.
  w.world.get_mut<sacrifices::SacrificesComponent>(circle)->target_id.set(std::nullopt);
  w.tick();
  const auto emptied = about<protos::ReplicateUpdate>(w, client, id);
  ASSERT_TRUE(emptied);
  const auto cleared = w.component<protos::SacrificesComponentRepl>(*emptied);
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(cleared->target_id);
}

// A portal comes into view disabled and is shown enabled once it is linked.
TEST(ReplicationTest, APortalShowsWhetherItIsEnabled) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity gate = w.spawn({503.0f, 500.0f});
  w.world.insert(gate, portal::PortalComponent{});
  const std::uint64_t id = w.id_of(gate);
  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, client, id);
  ASSERT_TRUE(add);
  const auto shown = w.component<protos::PortalComponentRepl>(*add);
  // A default portal is disabled, and that state is sent as a present false. Presence is asserted
  // first because reading the value needs it, and because an absent value would say nothing about
  // the portal's state.
  ASSERT_TRUE(shown && shown->is_enabled);
  EXPECT_FALSE(shown->is_enabled->value);

  w.world.get_mut<portal::PortalComponent>(gate)->is_enabled.set(true);
  w.tick();
  const auto update = about<protos::ReplicateUpdate>(w, client, id);
  ASSERT_TRUE(update);
  const auto enabled = w.component<protos::PortalComponentRepl>(*update);
  ASSERT_TRUE(enabled && enabled->is_enabled);
  EXPECT_TRUE(enabled->is_enabled->value);
}

// A building site has no full form: it goes out as a change on the throttle
// ticks only (first after one second, then every half second), and keeps its
// flags, as the scaffold step writes its countdown every tick anyway.
TEST(ReplicationTest, AScaffoldsSiteGoesOutOnTheThrottleTicksOnly) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity site = w.spawn({503.0f, 500.0f});
  building::ScaffoldComponent scaffold;
  // set raises dirty on all three fields before the component is inserted. Replication does not
  // clear these flags, so the one call per field is enough for every later throttle run to send
  // the values again.
  scaffold.ty.set(16);
  scaffold.timeout.set(3.0f);
  scaffold.max_timeout.set(3.0f);
  w.world.insert(site, scaffold);
  const std::uint64_t id = w.id_of(site);
  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, client, id);
  ASSERT_TRUE(add);
  EXPECT_FALSE(w.component<protos::ScaffoldComponentRepl>(*add)) << "no full form";

  struct Step {
    double delta;
    bool sent;
  };
  // A run sends once the timer, starting at 1.0, falls below zero, and then restarts it at 0.5.
  // The plain tick above has already taken a little off, so 0.5 and 0.5 end just below zero: sent.
  // Then 0.5 - 0.25 = 0.25 is not sent, and 0.25 - 0.3 = -0.05 is.
  const Step steps[] = {{0.5, false}, {0.5, true}, {0.25, false}, {0.3, true}};
  for (const Step& s : steps) {
    // Labels a failure with the timer's value before the step's run, which tells the steps apart
    // in the output.
    SCOPED_TRACE(w.system.scaffold_timer());
    w.tick(s.delta);
    const auto update = about<protos::ReplicateUpdate>(w, client, id);
    // Nothing else about the site changes, so a run without a send may bring no update at all. An
    // update without a scaffold message is treated the same way, as both leave shown empty.
    const auto shown = update ? w.component<protos::ScaffoldComponentRepl>(*update) : std::nullopt;
    ASSERT_EQ(shown.has_value(), s.sent);
    if (shown) {
      ASSERT_TRUE(shown->ty && shown->timeout && shown->max_timeout);
      EXPECT_EQ(shown->ty->value, 16);
      EXPECT_EQ(shown->timeout->value, 3.0f);
      EXPECT_EQ(shown->max_timeout->value, 3.0f);
    }
    // Checked after every step, whether it sent or not. The kept flag is what lets the last step
    // send the same 3.0 again without a new set call; if replication cleared it, only the first
    // throttle run would have anything to send.
    EXPECT_TRUE(w.world.get<building::ScaffoldComponent>(site)->timeout.dirty) << "replication leaves the flags";
  }
}

// A player leaving a team: the changed form carries neither the team's id
// nor its name, exactly as if they had not changed; the owner's own
// SetTeamId carries the whole state, so there absent means "no team".
TEST(ReplicationTest, ALeftTeamIsAbsentFromTheUpdate) {
  ReplicationWorld w;
  const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
  const ecs::Entity player = w.add_client({505.0f, 500.0f});
  w.world.insert(player, teams::TeamComponent{});
  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, viewer, w.id_of(player));
  ASSERT_TRUE(add);
  const auto full = w.component<protos::TeamComponentRepl>(*add);
  ASSERT_TRUE(full);
  EXPECT_FALSE(full->team_id) << "outside any team the full form has no team";
  EXPECT_FALSE(full->team_name);
  // The admin mark is an ordinary value with no "none" state, so the full form always has it here,
  // unlike id and name. In the changed forms below it is absent because nobody set it.
  EXPECT_TRUE(full->is_admin);

  auto* team = w.world.get_mut<teams::TeamComponent>(player);
  team->team_id.set(9);
  team->team_name.set(std::string("wolves"));
  w.tick();
  auto joined = w.component<protos::TeamComponentRepl>(*about<protos::ReplicateUpdate>(w, viewer, w.id_of(player)));
  ASSERT_TRUE(joined && joined->team_id && joined->team_name);
  EXPECT_EQ(joined->team_id->value, 9u);
  EXPECT_EQ(joined->team_name->value, "wolves");
  EXPECT_FALSE(joined->is_admin);

  team = w.world.get_mut<teams::TeamComponent>(player);
  team->team_id.set(std::nullopt);
  // Id and name are cleared together, as they were set together. Each has its own flag, and both
  // flags are up in the run below.
  team->team_name.set(std::nullopt);
  w.tick();
  const auto update = about<protos::ReplicateUpdate>(w, viewer, w.id_of(player));
  ASSERT_TRUE(update) << "the component changed";
  const auto left = w.component<protos::TeamComponentRepl>(*update);
  // The component message arrives with none of its three values. A viewer cannot tell from it
  // which value was cleared.
  ASSERT_TRUE(left);
  EXPECT_FALSE(left->team_id);
  EXPECT_FALSE(left->team_name);
  EXPECT_FALSE(left->is_admin);

  // The leaving player is a client too and gets the private note alongside the public update. Id
  // and name both changed, but there is one note, and it has no team_id. The viewer must get no
  // such note, as the last line checks.
  const auto owner_note = w.of_type<protos::SetTeamId>(player);
  ASSERT_THAT(owner_note, SizeIs(1));
  EXPECT_FALSE(owner_note[0].team_id);
  EXPECT_TRUE(w.of_type<protos::SetTeamId>(viewer).empty());
}

using UpdateProbe = std::function<std::optional<bool>(const ReplicationWorld&, const protos::ReplicateUpdate&)>;

// Whether the update's message of the field's component holds the field;
// nothing when the update has no such message.
template <class M, class V>
UpdateProbe holds(std::optional<V> M::*field) {
  // The member pointer is captured by value, so the probe stays valid after holds returns and can
  // be kept in the table of cases. M and V are deduced from that pointer, which ties the component
  // message looked up to the field being tested.
  return [field](const ReplicationWorld& w, const protos::ReplicateUpdate& update) -> std::optional<bool> {
    const auto message = w.component<M>(update);
    if (!message) return std::nullopt;
    return ((*message).*field).has_value();
  };
}

// The other optional values follow the same rule: once cleared, the
// component's changed form goes out without the value.
TEST(ReplicationTest, ClearedOptionalValuesAreAbsentFromTheUpdate) {
  // One row per component with an optional value. The functions hide the different component
  // types, so a single loop can run the same give, tick, clear, tick sequence for all of them.
  struct Case {
    const char* name;
    std::function<void(ecs::World&, ecs::Entity)> give;   // the component, holding a value
    std::function<void(ecs::World&, ecs::Entity)> clear;  // the value cleared through its field
    UpdateProbe holds;
  };
  const Case cases[] = {
      {"a trap lets go",
       [](ecs::World& world, ecs::Entity e) {
         traps::TrapComponent trap;
         // The flags say set but not dirty, so the value counts as old news. The later clearing is
         // then the only change that the second run can pick up, and the same holds for the hook
         // and the bar.
         trap.trapped_id = {std::uint64_t{41}, true, false};
         world.insert(e, trap);
       },
       [](ecs::World& world, ecs::Entity e) { world.get_mut<traps::TrapComponent>(e)->trapped_id.set(std::nullopt); },
       holds(&protos::TrapComponentRepl::trapped_id)},
      {"a hook lets go",
       [](ecs::World& world, ecs::Entity e) {
         character::GrapplingComponent hook;
         hook.target = {std::uint64_t{41}, true, false};
         world.insert(e, hook);
       },
       [](ecs::World& world, ecs::Entity e) {
         world.get_mut<character::GrapplingComponent>(e)->target.set(std::nullopt);
       },
       holds(&protos::GrapplingComponentRepl::target)},
      {"a progress bar stops",
       [](ecs::World& world, ecs::Entity e) {
         interaction::ProgressBarComponent bar;
         bar.started = {std::chrono::steady_clock::now(), true, false};
         world.insert(e, bar);
       },
       [](ecs::World& world, ecs::Entity e) {
         world.get_mut<interaction::ProgressBarComponent>(e)->started.set(std::nullopt);
       },
       holds(&protos::ProgressBarComponentRepl::elapsed)},
  };
  // Each case gets its own world, so no entity, flag or view from one row can affect the next. The
  // first run brings the entity into view, without which the client would receive an add and not
  // the update under test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplicationWorld w;
    const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
    const ecs::Entity thing = w.spawn({505.0f, 500.0f});
    c.give(w.world, thing);
    w.tick();
    ASSERT_TRUE(about<protos::ReplicateAdd>(w, viewer, w.id_of(thing)));
    c.clear(w.world, thing);
    w.tick();
    const auto update = about<protos::ReplicateUpdate>(w, viewer, w.id_of(thing));
    ASSERT_TRUE(update) << "the component changed";
    // The probe can answer true, false or nothing. Comparing with an optional holding false
    // accepts only "message there, value absent"; an update that lacks the component's message
    // yields nothing and fails.
    EXPECT_EQ(c.holds(w, *update), std::optional<bool>(false));
  }
}

// A name given after the entity came into view (or changed later) reaches
// the clients that keep it in view, once.
TEST(ReplicationTest, ANameChangedAfterEnteringTheViewReachesItsViewersOnce) {
  ReplicationWorld w;
  const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
  const ecs::Entity player = w.spawn({505.0f, 500.0f});
  // The name starts with dirty lowered, so the quiet second run tests an unchanged name. It still
  // arrives in the add, since the full form does not look at the flag.
  w.world.insert(player, teams::NameComponent{{"Ann", true, false}});
  const std::uint64_t id = w.id_of(player);
  w.tick();
  auto sent = w.component<protos::NameComponentRepl>(*about<protos::ReplicateAdd>(w, viewer, id));
  ASSERT_TRUE(sent && sent->name);
  EXPECT_EQ(sent->name->value, "Ann");
  w.tick();
  EXPECT_FALSE(about<protos::ReplicateUpdate>(w, viewer, id)) << "an unchanged name is not sent again";

  w.world.get_mut<teams::NameComponent>(player)->name.set("Ann the Bold");
  w.tick();
  const auto update = about<protos::ReplicateUpdate>(w, viewer, id);
  ASSERT_TRUE(update);
  sent = w.component<protos::NameComponentRepl>(*update);
  ASSERT_TRUE(sent && sent->name);
  EXPECT_EQ(sent->name->value, "Ann the Bold");
  EXPECT_FALSE(w.world.get<teams::NameComponent>(player)->name.dirty) << "cleared at the end of the run";
  // The run after the rename must stay quiet about this entity. It would not if the flag were
  // still raised, so this checks the effect of the clearing that the line above reads directly
  // from the component.
  w.tick();
  EXPECT_FALSE(about<protos::ReplicateUpdate>(w, viewer, id));
}

// With nobody connected the changes are still collected and their flags
// cleared: a client that connects later gets the entity whole, and no update
// for what changed before it came.
TEST(ReplicationTest, ChangesWithNobodyConnectedAreClearedAndNotSentToALaterClient) {
  ReplicationWorld w;
  const ecs::Entity player = w.spawn({505.0f, 500.0f});
  w.world.insert(player, teams::NameComponent{{"Ann", true, false}});
  const std::uint64_t id = w.id_of(player);
  // This run has no client at all, so nobody can be given the first name. The rename that follows
  // is then a change no one sees, and the next run has to clear its flag all the same.
  w.tick();
  w.world.get_mut<teams::NameComponent>(player)->name.set("Ann the Bold");
  w.tick();
  EXPECT_FALSE(w.world.get<teams::NameComponent>(player)->name.dirty) << "cleared with no client there";

  const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, viewer, id);
  ASSERT_TRUE(add);
  const auto sent = w.component<protos::NameComponentRepl>(*add);
  ASSERT_TRUE(sent && sent->name);
  EXPECT_EQ(sent->name->value, "Ann the Bold");
  // The viewer joined the run before and got the current name with the add. If the earlier rename
  // had left a flag behind, this run would send the same name a second time as an update.
  w.tick();
  EXPECT_FALSE(about<protos::ReplicateUpdate>(w, viewer, id));
}

// The bag of a chest the client opened: its whole grid when it comes into
// view, and the whole grid again after every write access to it (a request
// takes the bag for writing whether it moves anything or not) or a raised
// grid flag; reading it sends nothing.
TEST(ReplicationTest, AnOpenedBagShowsItsGridThenEveryWriteOfIt) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  const ecs::Entity chest = w.spawn({503.0f, 500.0f});
  const ecs::Entity bag = w.world.create_entity();  // bags have no place of their own
  const std::uint64_t id = w.give_id(bag);
  inventory::BagComponent contents;
  contents.grid.value = inventory::new_grid(2);
  inventory::ItemStack logs;
  logs.item.item_type = inventory::item::Log;
  logs.item.durability = -1;
  logs.count = 3;
  contents.grid.value.slots[0].stack = logs;
  w.world.insert(bag, contents);
  // The bag has no transform, so it cannot be found by position. This entry in the client's
  // attached list links it to the chest, and through it the bag enters the client's view.
  w.network(client).attached.push_back({bag, chest, 5.0f});
  const auto log_kind = static_cast<std::int32_t>(inventory::item::Log);

  w.tick();
  const auto add = about<protos::ReplicateAdd>(w, client, id);
  ASSERT_TRUE(add) << "the opened bag comes into view";
  auto grid = w.component<protos::BagComponentRepl>(*add);
  ASSERT_TRUE(grid);
  // The list starts with the number of slots, then gives index, count, kind and durability for
  // each. Here that is 2 slots; slot 0 with 3 logs of durability -1; slot 1 empty, written as its
  // index and three zeros.
  EXPECT_THAT(grid->grid, ElementsAre(2, 0, 3, log_kind, -1, 1, 0, 0, 0));

  (void)std::as_const(w.world.write<inventory::BagComponent>()).get(bag);
  w.tick();
  EXPECT_FALSE(about<protos::ReplicateUpdate>(w, client, id)) << "a read is no change";

  // Written without raising any flag: still a change.
  w.world.write<inventory::BagComponent>().get_mut(bag)->grid.value.slots[1].stack = logs;
  w.tick();
  auto update = about<protos::ReplicateUpdate>(w, client, id);
  ASSERT_TRUE(update);
  grid = w.component<protos::BagComponentRepl>(*update);
  ASSERT_TRUE(grid);
  // Only slot 1 was written, yet slot 0 is sent again with its old content. The bag has no partial
  // form, so clients can replace their grid with the received one.
  EXPECT_THAT(grid->grid, ElementsAre(2, 0, 3, log_kind, -1, 1, 3, log_kind, -1)) << "the whole grid";

  // The preceding run sent the bag and cleared its flag. Were that clearing itself to count as a
  // write access, the bag would be sent again in this run and in each one after it.
  w.tick();
  EXPECT_FALSE(about<protos::ReplicateUpdate>(w, client, id)) << "each write goes out once";

  // A raised flag alone, with the storage's announcements held back.
  auto& bags = w.world.write<inventory::BagComponent>();
  // With the announcements off, get_mut leaves no trace in the storage, and the raised dirty flag
  // is the only sign of a change. They are switched on again right after the write, so that later
  // writes are announced as before.
  bags.set_emit_modified(false);
  bags.get_mut(bag)->grid.dirty = true;
  bags.set_emit_modified(true);
  w.tick();
  update = about<protos::ReplicateUpdate>(w, client, id);
  ASSERT_TRUE(update);
  EXPECT_TRUE(w.component<protos::BagComponentRepl>(*update));
  EXPECT_FALSE(w.world.get<inventory::BagComponent>(bag)->grid.dirty) << "cleared at the end of the run";
}

// Pairs the item kind held by the component with the number expected in the message. They differ
// only for "no item"; real kinds pass through unchanged.
struct InventoryKindCase {
  std::string name;
  // GoogleTest finds this through the argument's type and prints the name for the parameter.
  // Without it a failing case would be shown as raw bytes of the struct.
  friend void PrintTo(const InventoryKindCase& c, std::ostream* os) { *os << c.name; }
  inventory::ItemType kind = 0;
  std::int32_t sent = 0;
};

class InventoryKindTest : public ::testing::TestWithParam<InventoryKindCase> {};

// Kind 0 is a real item, so "nothing held" cannot be sent as 0 and becomes -1. All three equipment
// slots are checked in the full form and the held item in the changed form, since both forms must
// convert the same way.
TEST_P(InventoryKindTest, NoItemGoesOutAsMinusOneInBothForms) {
  const InventoryKindCase& c = GetParam();
  ReplicationWorld w;
  const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
  const ecs::Entity player = w.spawn({505.0f, 500.0f});
  inventory::InventoryComponent inventory;
  inventory.active_item_type.value = c.kind;
  inventory.active_hat_type.value = c.kind;
  inventory.active_shield_type.value = c.kind;
  w.world.insert(player, std::move(inventory));
  w.tick();
  const auto full = w.component<protos::InventoryComponentRepl>(*about<protos::ReplicateAdd>(w, viewer, w.id_of(player)));
  ASSERT_TRUE(full && full->active_item_type && full->active_hat_type && full->active_shield_type);
  EXPECT_EQ(full->active_item_type->value, c.sent);
  EXPECT_EQ(full->active_hat_type->value, c.sent);
  EXPECT_EQ(full->active_shield_type->value, c.sent);
  ASSERT_TRUE(full->active_item_skin_idx);

  // The component already holds this kind, and setting it again still produces an update. A change
  // therefore means that the field was set, not that its value differs from the previous one.
  w.world.get_mut<inventory::InventoryComponent>(player)->active_item_type.set(c.kind);
  w.tick();
  const auto changed =
      w.component<protos::InventoryComponentRepl>(*about<protos::ReplicateUpdate>(w, viewer, w.id_of(player)));
  ASSERT_TRUE(changed && changed->active_item_type);
  EXPECT_EQ(changed->active_item_type->value, c.sent);
  EXPECT_FALSE(changed->active_hat_type);
}

// The cases are the marker for "no item", which must become -1, and the two ends of the range, 0
// and 344, which must arrive as they are. The first kind is the one a careless test for zero would
// mistake for nothing.
INSTANTIATE_TEST_SUITE_P(Replication, InventoryKindTest,
                         ::testing::Values(InventoryKindCase{"NoItem", inventory::kNoItem, -1},
                                           InventoryKindCase{"FirstKind", 0, 0},
                                           InventoryKindCase{"LastKind", 344, 344}));

// Viewers must learn nothing about hidden badges except that something changed. The message goes
// out with an empty list while hide_badges is true, and the full list follows only when it is
// turned off.
TEST(ReplicationTest, HiddenBadgesGoOutEmptyAndShowingThemSendsTheWholeList) {
  ReplicationWorld w;
  const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
  const ecs::Entity player = w.spawn({505.0f, 500.0f});
  authentication::BadgeComponent badges;
  // The value 200 is there to expose a wrong conversion: as a signed 8-bit number it would turn
  // into 200 - 256 = -56, while 3 and 16 would look right either way.
  badges.badges.value = {3, 16, 200};
  badges.hide_badges.value = true;
  w.world.insert(player, badges);
  const std::uint64_t id = w.id_of(player);
  w.tick();
  auto sent = w.component<protos::BadgeComponentRepl>(*about<protos::ReplicateAdd>(w, viewer, id));
  ASSERT_TRUE(sent);
  EXPECT_THAT(sent->badges, IsEmpty());

  w.world.get_mut<authentication::BadgeComponent>(player)->badges.set({3, 16, 200, 4});
  w.tick();
  sent = w.component<protos::BadgeComponentRepl>(*about<protos::ReplicateUpdate>(w, viewer, id));
  ASSERT_TRUE(sent) << "a changed list counts as a change while hidden";
  EXPECT_THAT(sent->badges, IsEmpty());

  // Only the hiding is changed here, not the list. The flag of either field has to make the
  // component go out, and the list sent is the current one, including the 4 that was added while
  // the badges were hidden.
  w.world.get_mut<authentication::BadgeComponent>(player)->hide_badges.set(false);
  w.tick();
  sent = w.component<protos::BadgeComponentRepl>(*about<protos::ReplicateUpdate>(w, viewer, id));
  ASSERT_TRUE(sent);
  EXPECT_THAT(sent->badges, ElementsAre(3, 16, 200, 4)) << "widened without sign, order kept";
}

// The kinds have a presence of their own in the message, so "none left" and "unchanged" can be
// told apart. The two time lists have no such mark, and an empty one may mean either.
TEST(ReplicationTest, BuffKindsKeepTheirPresenceWhenEmptyAndTimeListsGoEmptyWhenUnchanged) {
  ReplicationWorld w;
  const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
  const ecs::Entity player = w.spawn({505.0f, 500.0f});
  w.world.insert(player, buff::BuffComponent{});
  const std::uint64_t id = w.id_of(player);
  w.tick();
  auto sent = w.component<protos::BuffComponentRepl>(*about<protos::ReplicateAdd>(w, viewer, id));
  ASSERT_TRUE(sent);
  ASSERT_TRUE(sent->replicated_buffs) << "the full form always has the kinds, even none";
  EXPECT_THAT(sent->replicated_buffs->value, IsEmpty());

  auto* buffs = w.world.get_mut<buff::BuffComponent>(player);
  buffs->replicated_buffs.set({buff::BuffKind{1}, buff::BuffKind{13}});
  buffs->replicated_timeouts.set({4, 9});
  buffs->replicated_max_timeouts.set({5, 10});
  w.tick();
  sent = w.component<protos::BuffComponentRepl>(*about<protos::ReplicateUpdate>(w, viewer, id));
  ASSERT_TRUE(sent && sent->replicated_buffs);
  EXPECT_THAT(sent->replicated_buffs->value, ElementsAre(1, 13));
  EXPECT_THAT(sent->replicated_timeouts, ElementsAre(4, 9));
  EXPECT_THAT(sent->replicated_max_timeouts, ElementsAre(5, 10));

  buffs = w.world.get_mut<buff::BuffComponent>(player);
  // Kinds and timeouts are emptied while the maximum timeouts are left alone. The component still
  // holds 5 and 10 there, but the message shows an empty list because that field was not set.
  buffs->replicated_buffs.set({});
  buffs->replicated_timeouts.set({});
  w.tick();
  sent = w.component<protos::BuffComponentRepl>(*about<protos::ReplicateUpdate>(w, viewer, id));
  ASSERT_TRUE(sent);
  ASSERT_TRUE(sent->replicated_buffs) << "changed to none: present and empty";
  EXPECT_THAT(sent->replicated_buffs->value, IsEmpty());
  EXPECT_THAT(sent->replicated_timeouts, IsEmpty());
  EXPECT_THAT(sent->replicated_max_timeouts, IsEmpty()) << "unchanged list: empty";
}

// The component stores the moment the bar started, the message the time passed since then. The
// conversion happens when the message is built, so clients do not need the server's clock.
TEST(ReplicationTest, ProgressBarElapsedIsMeasuredAtTheBuildAndAbsentWithoutAStart) {
  ReplicationWorld w;
  const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
  const ecs::Entity furnace = w.spawn({505.0f, 500.0f});
  const ecs::Entity idle = w.spawn({495.0f, 500.0f});
  interaction::ProgressBarComponent bar;
  // Places the start two seconds in the past on a clock that never runs backwards, so the run must
  // measure at least 2.0. The upper limit of 60 below is wide on purpose, to tolerate a slow
  // machine while still catching a wrong unit.
  bar.started.value = std::chrono::steady_clock::now() - std::chrono::seconds(2);
  w.world.insert(furnace, bar);
  w.world.insert(idle, interaction::ProgressBarComponent{});
  w.tick();
  const auto running = w.component<protos::ProgressBarComponentRepl>(*about<protos::ReplicateAdd>(w, viewer, w.id_of(furnace)));
  ASSERT_TRUE(running && running->elapsed);
  EXPECT_GE(running->elapsed->value, 2.0f);
  EXPECT_LT(running->elapsed->value, 60.0f);
  const auto waiting = w.component<protos::ProgressBarComponentRepl>(*about<protos::ReplicateAdd>(w, viewer, w.id_of(idle)));
  ASSERT_TRUE(waiting);
  EXPECT_FALSE(waiting->elapsed);
  // The missing start affects only elapsed. The other values of an idle bar are still present, as
  // the full form leaves out nothing but an optional that holds no value.
  EXPECT_TRUE(waiting->image && waiting->progress && waiting->speed);
}

// A new plate has an empty label, and the add must carry it as a present, empty text. That differs
// from the changed form, where an unchanged label is left out and, with nothing else changed, no
// update is sent.
TEST(ReplicationTest, APlateLabelGoesOutWholeThenOnlyWhenRelabelled) {
  ReplicationWorld w;
  const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
  const ecs::Entity sign = w.spawn({505.0f, 500.0f});
  w.world.insert(sign, environment::PlateComponent{});
  const std::uint64_t id = w.id_of(sign);
  w.tick();
  auto sent = w.component<protos::PlateComponentRepl>(*about<protos::ReplicateAdd>(w, viewer, id));
  ASSERT_TRUE(sent && sent->label);
  EXPECT_EQ(sent->label->value, "");

  w.world.get_mut<environment::PlateComponent>(sign)->label.set("keep out");
  w.tick();
  sent = w.component<protos::PlateComponentRepl>(*about<protos::ReplicateUpdate>(w, viewer, id));
  ASSERT_TRUE(sent && sent->label);
  EXPECT_EQ(sent->label->value, "keep out");

  w.tick();
  EXPECT_FALSE(about<protos::ReplicateUpdate>(w, viewer, id)) << "an unchanged label is not sent again";
}

// An unlinked tower sends no monument in full; once linked the id goes out,
// and after an unlink the changed form carries no monument either.
TEST(ReplicationTest, AMonumentLinkGoesOutWhenSetAndIsAbsentOnceCleared) {
  ReplicationWorld w;
  const ecs::Entity viewer = w.add_client({500.0f, 500.0f});
  const ecs::Entity tower = w.spawn({505.0f, 500.0f});
  w.world.insert(tower, environment::MonumentPoweredComponent{});
  const std::uint64_t id = w.id_of(tower);
  w.tick();
  auto sent = w.component<protos::MonumentPoweredComponentRepl>(*about<protos::ReplicateAdd>(w, viewer, id));
  ASSERT_TRUE(sent);
  EXPECT_FALSE(sent->monument);

  // The link is set to a plain id; no entity with id 77 exists in this world. The number is passed
  // on as it stands, without being looked up.
  w.world.get_mut<environment::MonumentPoweredComponent>(tower)->monument.set(77u);
  w.tick();
  sent = w.component<protos::MonumentPoweredComponentRepl>(*about<protos::ReplicateUpdate>(w, viewer, id));
  ASSERT_TRUE(sent && sent->monument);
  EXPECT_EQ(sent->monument->value, 77u);

  w.world.get_mut<environment::MonumentPoweredComponent>(tower)->monument.set(std::nullopt);
  w.tick();
  sent = w.component<protos::MonumentPoweredComponentRepl>(*about<protos::ReplicateUpdate>(w, viewer, id));
  ASSERT_TRUE(sent);
  EXPECT_FALSE(sent->monument);
}

// Describes a bag as optional pairs of kind and count, an empty optional being an empty slot, next
// to the flat list expected from it. The list puts the count before the kind, the reverse of the
// pair.
struct BagCase {
  std::string name;
  friend void PrintTo(const BagCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::optional<std::pair<inventory::ItemType, std::uint64_t>>> slots;  // kind, count
  std::vector<std::int32_t> grid;
};

class BagGridTest : public ::testing::TestWithParam<BagCase> {};

// Calls the conversion directly, without a world or a client, so the layout can be checked for
// grids of any size. Every stack gets the same durability of 70, which makes that position easy to
// find in the expected lists.
TEST_P(BagGridTest, SlotCountThenIndexCountKindDurabilityPerSlot) {
  const BagCase& c = GetParam();
  inventory::Grid grid;
  for (const auto& slot : c.slots) {
    inventory::Slot s;
    // An empty optional leaves the slot without a stack, but the slot is still appended. Skipping
    // it would shift the index of each slot behind it.
    if (slot) {
      inventory::ItemStack stack;
      stack.item.item_type = slot->first;
      stack.item.durability = 70;
      stack.count = slot->second;
      s.stack = stack;
    }
    grid.slots.push_back(s);
  }
  EXPECT_EQ(flatten_bag_grid(grid), c.grid);
}

// No slots gives just the count 0. Three slots give 1 + 3 * 4 = 13 numbers: 3; then 0, 5, 12, 70;
// then 1, 0, 0, 0 for the empty middle one; then 2, 1, 344, 70. An empty slot takes its four
// places too, so slot n always starts at position 1 + 4 * n.
INSTANTIATE_TEST_SUITE_P(Replication, BagGridTest,
                         ::testing::Values(BagCase{"NoSlots", {}, {0}},
                                           BagCase{"MiddleSlotEmpty",
                                                   {std::pair{inventory::ItemType{12}, std::uint64_t{5}}, std::nullopt,
                                                    std::pair{inventory::ItemType{344}, std::uint64_t{1}}},
                                                   {3, 0, 5, 12, 70, 1, 0, 0, 0, 2, 1, 344, 70}}));

// The two lists run in parallel: entry i of timers is the value expected after a run with entry i
// of deltas. The test loops over deltas, so timers needs at least as many entries.
struct ScaffoldCase {
  std::string name;
  friend void PrintTo(const ScaffoldCase& c, std::ostream* os) { *os << c.name; }
  std::vector<double> deltas;
  std::vector<double> timers;  // after each run
};

class ScaffoldThrottleTest : public ::testing::TestWithParam<ScaffoldCase> {};

// Watches the timer alone, in a world with neither clients nor building sites, so it must count
// down even when there is nothing to send.
TEST_P(ScaffoldThrottleTest, FirstAfterOneSecondThenEveryHalfSecondWithoutCarryingOver) {
  const ScaffoldCase& c = GetParam();
  ReplicationWorld w;
  EXPECT_EQ(w.system.scaffold_timer(), 1.0);
  for (std::size_t i = 0; i < c.deltas.size(); ++i) {
    w.tick(c.deltas[i]);
    // Compared with a small tolerance because repeated subtraction of 0.3 is not exact in binary
    // floating point.
    EXPECT_NEAR(w.system.scaffold_timer(), c.timers[i], 1e-9) << "after run " << i;
  }
}

// In the first case 1.0 - 0.5 - 0.5 is exactly 0.0, which does not fire yet; the next 0.25 goes
// below zero and restarts the timer at 0.5. In the second, 0.1 - 0.3 = -0.2 also restarts it at
// 0.5; carrying the overshoot over would give 0.3.
INSTANTIATE_TEST_SUITE_P(Replication, ScaffoldThrottleTest,
                         ::testing::Values(ScaffoldCase{"ExactlyOneSecondIsNotYet", {0.5, 0.5, 0.25}, {0.5, 0.0, 0.5}},
                                           ScaffoldCase{"OvershootIsDropped",
                                                        {0.3, 0.3, 0.3, 0.3, 0.3, 0.3},
                                                        {0.7, 0.4, 0.1, 0.5, 0.2, 0.5}}));

// Private values go straight to the client that owns the entity, outside any add or update. The
// team is the mixed case: its owner gets a private note, and everybody who sees the owner, the
// owner included, gets the public change.
TEST(ReplicationTest, PrivateStateGoesToItsOwnerAloneInItsOrderOnlyWhenChanged) {
  ReplicationWorld w;
  const ecs::Entity owner = w.add_client({500.0f, 500.0f});
  const ecs::Entity viewer = w.add_client({505.0f, 500.0f});
  w.world.insert(owner, stamina::StaminaComponent{});
  w.world.insert(owner, environment::RadiationComponent{});
  w.world.insert(owner, environment::TemperatureComponent{});
  w.world.insert(owner, teams::TeamComponent{});
  const ecs::Entity no_client = w.spawn({502.0f, 500.0f});
  w.world.insert(no_client, stamina::StaminaComponent{});
  // An entity with a changed private value but no client behind it. The first run must not pass
  // this value on to the clients standing nearby, and its flag is examined again at the end.
  w.world.get_mut<stamina::StaminaComponent>(no_client)->stamina.set(1.0f);
  w.tick();
  for (const protos::AnyMessage& m : w.messages(owner)) {
    EXPECT_TRUE(m.type == protos::MessageType::ReplicateAdd) << "nothing private is sent unchanged, first tick too";
  }

  auto* stamina = w.world.get_mut<stamina::StaminaComponent>(owner);
  // Written without raising its flag, while the current stamina is set properly. The message must
  // still carry 80, as one changed value sends the pair.
  stamina->max_stamina.value = 80.0f;
  stamina->stamina.set(12.0f);
  stamina->stamina.set(14.0f);  // two writes, one message with the last value
  w.world.get_mut<environment::RadiationComponent>(owner)->radiation.set(0.5f);
  w.world.get_mut<teams::TeamComponent>(owner)->team_id.set(4);
  w.tick();
  std::vector<protos::MessageType> types;
  for (const protos::AnyMessage& m : w.messages(owner)) types.push_back(m.type);
  // Temperature is on the owner too but was never set, so no message for it appears between
  // radiation and team.
  EXPECT_THAT(types, ElementsAre(protos::MessageType::StaminaComponentRepl, protos::MessageType::RadiationComponentRepl,
                                 protos::MessageType::SetTeamId, protos::MessageType::ReplicateUpdate))
      << "private messages first, then the public team change of its own entity";
  const auto stamina_sent = w.of_type<protos::StaminaComponentRepl>(owner);
  ASSERT_TRUE(stamina_sent[0].stamina && stamina_sent[0].max_stamina) << "both values, always";
  EXPECT_EQ(stamina_sent[0].stamina->value, 14.0f);
  EXPECT_EQ(stamina_sent[0].max_stamina->value, 80.0f);
  const auto team_sent = w.of_type<protos::SetTeamId>(owner);
  ASSERT_TRUE(team_sent[0].team_id);
  EXPECT_EQ(team_sent[0].team_id->value, 4u);

  for (const protos::AnyMessage& m : w.messages(viewer)) {
    EXPECT_TRUE(m.type == protos::MessageType::ReplicateUpdate) << "other clients get no private data";
    if (const auto* update = m.as<protos::ReplicateUpdate>()) {
      EXPECT_TRUE(w.component<protos::TeamComponentRepl>(*update)) << "the team also goes out publicly";
    }
  }
  EXPECT_FALSE(w.world.get<stamina::StaminaComponent>(owner)->stamina.dirty);
  EXPECT_FALSE(w.world.get<teams::TeamComponent>(owner)->team_id.dirty) << "cleared at the end of the run";
  // Private flags follow another rule than public ones. A name's flag is cleared even with nobody
  // connected, but this one stays raised after two runs because there was no owner to send the
  // value to.
  EXPECT_TRUE(w.world.get<stamina::StaminaComponent>(no_client)->stamina.dirty) << "no owner: kept for later";

  w.tick();
  EXPECT_THAT(w.messages(owner), IsEmpty());
}

// The view needs a position to start from, the private data does not. A client without a transform
// must therefore still be served, with its own values only.
TEST(ReplicationTest, ClientWithoutTransformGetsItsPrivateDataButNoView) {
  ReplicationWorld w;
  const ecs::Entity client = w.add_client({500.0f, 500.0f});
  w.world.remove<TransformComponent>(client);
  w.world.insert(client, environment::TemperatureComponent{});
  w.world.get_mut<environment::TemperatureComponent>(client)->temperature.set(-3.0f);
  // Close to where the client stood, so it would have been added if the client still had a
  // position. It makes the empty view below a real result and not just the effect of an empty
  // world.
  w.spawn({505.0f, 500.0f});
  w.tick();
  ASSERT_THAT(w.messages(client), SizeIs(1));
  EXPECT_EQ(w.messages(client)[0].type, protos::MessageType::TemperatureComponentRepl);
  EXPECT_TRUE(w.network(client).in_view.empty());
}

// Flags must be lowered for entities outside every view as well. Otherwise an old change would be
// sent as new when a client first keeps the entity in view.
TEST(ReplicationTest, EveryChangeFlagIsClearedAfterTheRunSeenOrNotWithoutMovingTheTransforms) {
  ReplicationWorld w;
  w.add_client({500.0f, 500.0f});
  const ecs::Entity unseen = w.spawn({100.0f, 100.0f});
  w.world.insert(unseen, health_of(5.0f, 5.0f));
  w.world.get_mut<health::HealthComponent>(unseen)->health.set(4.0f);
  w.world.get_mut<TransformComponent>(unseen)->position.set({101.0f, 100.0f});
  auto& transforms = w.world.write<TransformComponent>();
  // Registered after the position was written, so that write is not among its events. Anything
  // read after the run must come from replication itself, which has to lower the transform's flags
  // without announcing a modification.
  ecs::ReaderId reader = transforms.register_reader();
  w.tick();
  EXPECT_FALSE(w.world.get<health::HealthComponent>(unseen)->health.dirty);
  EXPECT_FALSE(w.world.get<TransformComponent>(unseen)->position.dirty);
  EXPECT_THAT(transforms.read_events(reader), IsEmpty()) << "clearing flags is no movement for the spatial hash";
  transforms.unregister_reader(reader);
}

// Checks that the whole system and its four phases each leave a record. Only the names are
// compared, as the measured times differ from run to run.
TEST(ReplicationTest, PhasesAreTimedUnderTheirNames) {
  ReplicationWorld w;
  w.add_client({500.0f, 500.0f});
  w.tick();
  const auto& records = w.world.fetch<core::gameworld::PerfStatistics>().records;
  for (const char* name : {"ReplicationSystem", "ReplicationSystem_PrivateData", "ReplicationSystem_BuildLists",
                           "ReplicationSystem_Replication", "ReplicationSystem_Cleanup"}) {
    EXPECT_TRUE(records.contains(name)) << name;
  }
}

// The table's order is the order of the component messages inside adds and updates. The fixed
// positions checked here catch a block that was inserted, removed or moved, which would change
// what clients receive.
TEST(ComponentBlocksTest, TableKeepsTheBlockOrderAndNamesTheComponentsNotBuiltYet) {
  const auto blocks = component_blocks();
  // The size is asserted first because the lines below index into the table; entry 26 must exist
  // before it is read. With 34 blocks the last one, the scaffold, has index 33.
  ASSERT_EQ(blocks.size(), 34u);
  EXPECT_EQ(blocks.front().component, "TransformComponent");
  EXPECT_EQ(blocks[12].component, "BagComponent");
  EXPECT_EQ(blocks.back().component, "ScaffoldComponent");
  EXPECT_EQ(blocks.back().forms, BlockForms::throttled_changed_only);
  EXPECT_EQ(blocks[26].component, "ImageComponent");
  EXPECT_THAT(missing_block_components(), IsEmpty());
}

// The dispatcher orders replication against the writers of what it declares;
// a block whose component is missing there could race with its writers.
TEST(ComponentBlocksTest, TheSystemDeclaresEveryComponentItsBlocksReadAndClear) {
  // The declared access is taken from the system's type, so no world and no run are needed. The
  // loop then compares it with the block table, the other place where the components are listed.
  const ecs::SystemAccess access = ecs::access_of<ReplicationSystem>();
  const auto declared = [](const std::vector<ecs::AccessItem>& items, std::uint32_t type) {
    return std::any_of(items.begin(), items.end(), [&](const ecs::AccessItem& item) { return item.type == type; });
  };
  for (const ComponentBlock& block : component_blocks()) {
    // A block without its component has no type to look up, so it is passed over. For the others
    // the type function must exist, which is asserted before it is called.
    if (!block.built()) continue;
    ASSERT_NE(block.component_type, nullptr) << block.component;
    const std::uint32_t type = block.component_type();
    // Blocks with both forms get their flags cleared, which is a write, so a declared read is not
    // enough. For other forms either access will do: the scaffold block, for one, only reads and
    // leaves its flags raised.
    if (block.forms == BlockForms::full_and_changed) {
      EXPECT_TRUE(declared(access.writes, type)) << block.component << ": its flags are cleared";
    } else {
      EXPECT_TRUE(declared(access.reads, type) || declared(access.writes, type)) << block.component;
    }
  }
}

// The record lists its members in the order dirty, is_setted, value, and its
// text form names them in that order.
TEST(ReplicatedFieldTest, MembersAndTextFormInTheOrderDirtyIsSettedValue) {
  // The initializer takes value, is_setted, dirty, the reverse of the member order. Structured
  // bindings follow the members, so {7, true, false} must come apart as false, true, 7.
  const ReplicatedField<std::int32_t> field{7, true, false};
  const auto& [first, second, third] = field;
  // The field is const, so the binding's type is const as well; the qualifier is stripped before
  // the comparison. A value placed first would already fail here at compile time, as third would
  // then be a bool.
  static_assert(std::is_same_v<std::remove_cvref_t<decltype(third)>, std::int32_t>);
  EXPECT_FALSE(first) << "dirty";
  EXPECT_TRUE(second) << "is_setted";
  EXPECT_EQ(third, 7);
  EXPECT_EQ(fmt::format("{}", field), "ReplicatedField { dirty: false, is_setted: true, value: 7 }");

  ReplicatedField<std::string> written;
  // Starts from a default field, so the text below shows that set raises both flags along with
  // storing the value. The other tests rely on this whenever they use set to make a change.
  written.set("wolf");
  EXPECT_EQ(fmt::format("{}", written), "ReplicatedField { dirty: true, is_setted: true, value: wolf }");
}

}  // namespace replication_cases
}  // namespace velmoran::modules::replication
