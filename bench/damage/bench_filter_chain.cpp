// One tick of the damage filter chain on one core, from the experience filter
// to the ice shield, in the schedule's order. The world: 1,000 entities, three
// in four with an inventory (spike, bone, bear, rage, vampire, monster hunter
// and nightmare hats; plain, spike, ice and spider shields with an armour
// record), buffs (resist, high damage, fire, fire resistance), tags, levels,
// skills, a few mirroring and flammable ones. The tick's hits: N per tick, one
// in ten self-inflicted, some with a critical or piercing chance, one in
// twenty with per-tag factors; the mirrors, spiked hats and spiked shields add
// their answers while the chain runs.
//
// Filling the list with the tick's hits, emptying what the filters queued for
// the network, the fire step and the trap readers, and taking away the traps
// the ice and spider shields laid (so every tick starts from the same world)
// happen outside the timed region.
//
// "allocs/tick" counts the calls of the global operator new inside the timed
// region, "allocs/event" the same per hit in the list at the start of the
// tick. "<filter> allocs/tick" names each filter that allocated at all;
// "traps laid/tick" counts the ice and web traps the shields made.
// Message records come from their own allocator and are not counted.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/bullet/systems/bullet_redirect.h"
#include "modules/buff/systems/buff_damage_filter.h"
#include "modules/explosion/systems/explosions.h"
#include "modules/hats/systems/critical.h"
#include "modules/hats/systems/hatfilter.h"
#include "modules/illusionhat/systems/illusionhatsystem.h"
#include "modules/inventory/item_stack.h"
#include "modules/inventory/items_database.h"
#include "modules/mirrordamage/systems/flammable.h"
#include "modules/mirrordamage/systems/mirror_damage_filter.h"
#include "modules/shield/systems/shield_filter.h"
#include "modules/shield/systems/trapping_shields.h"
#include "modules/skills/systems/experience_damage_filter.h"
#include "modules/skills/systems/skill_damage_filter.h"
#include "modules/tags/systems/tag_damage_filter_system.h"
#include "modules/traps/systems/traps.h"
#include "utils/random.h"
#include "counting_new.h"


namespace {

using namespace velmoran;
using namespace velmoran::modules;
using damage::DamageEvent;
using damage::DamageKind;
namespace item = inventory::item;

constexpr int kChainEntities = 1000;
constexpr std::int32_t kUnbreakable = 1 << 30;  // shields that never wear out over a run

// The tuning keys the chain's filters read, as the bundled settings give them.
constexpr std::string_view kChainSettings = R"({
  "hats": {"nightmarehat": {"critical_chance": 0.1}, "jasonhat": {"critical_chance": 0.15},
           "ragehat": {"max_add_damage_percent": 0.5}, "bonehat": {"damage_reduce": 0.8},
           "spikehat": {"mirror_damage": 0.3}, "cactushat": {"mirror_damage": 0.2},
           "vampirehat": {"mirror_restore": 0.2}, "bearhat": {"damage_increase": 1.2},
           "harleywig": {"hand_damage_increase": 1.5, "hand_damage_push_increase": 5.0},
           "monsterhunter": {"attack_mul": 1.5, "defence_mul": 0.5}, "polarhat": {"damage_mul": 1.3},
           "harlequinhat": {"ranged_damage_reduce": 0.5},
           "illusionhat": {"invisibility_timeout": 5.0, "invulnerability_timeout": 1.0, "cooldown_timeout": 60.0}},
  "shields": {"spikeshield": {"mirror_damage": 0.2}, "cactusshield": {"mirror_damage": 0.15},
              "nightmareshield": {"mirror_damage": 0.25}, "daemonshield": {"fire_chance": 0.2}},
  "skills": {"damage5": {"damage_mul": 1.05}, "damage10": {"damage_mul": 1.1},
             "building_defense": {"damage_mul": 0.8}},
  "buffs": {"rangeddamage": {"damage_mul": 1.25}, "resist": {"damage_mul": 0.7},
            "highdamage": {"damage_mul": 1.5}}
})";

// A shield record: armour {absorb 2, resist 0.5, fire 1.0}, push x0.5.
inventory::ItemInfo chain_shield_item(inventory::ItemType kind) {
  inventory::ShieldAction action;
  action.armor.absorb = 2.0f;
  action.armor.resist = 0.5f;
  action.armor.custom_resist[DamageKind::fire] = 1.0f;
  action.push = 0.5f;
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 1;
  info.durability = kUnbreakable;
  info.has_durability = true;
  info.item_action = inventory::ItemAction(inventory::ItemActionKind::shield, action);
  return info;
}

inventory::ItemInfo chain_hat_item(inventory::ItemType kind) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 1;
  return info;
}

template <class S>
void ensure_chain_access(ecs::World& world) {
  const ecs::SystemAccess access = ecs::access_of<S>();
  for (const auto& entry : access.reads) entry.ensure(world);
  for (const auto& entry : access.writes) entry.ensure(world);
}

Config chain_config() { return *Config::from_json_text(kChainSettings, "bench"); }

struct FilterChainBench {
  Config config = chain_config();
  inventory::ItemsDatabase database;
  ecs::World world;
  skills::ExperienceDamageFilterSystem experience;
  skills::SkillDamageFilterSystem skill{config};
  buff::BuffDamageFilterSystem buffs;
  explosion::ExplosionSystem explosions;
  tags::TagDamageFilterSystem tag_filter;
  bullet::BulletRedirectSystem redirect;
  mirrordamage::MirrorDamageFilterSystem mirror;
  mirrordamage::FlammableSystem flammable;
  traps::TrapSystem trap_system{config};
  hats::DamageCriticalFilterSystem critical{config};
  hats::HatDamageFilterSystem hat_filter{config};
  illusionhat::IllusionHatSystem illusion{config};
  shield::ShieldDamageFilterSystem shields;
  shield::SpiderShieldSystem spider_shield;
  shield::IceShieldSystem ice_shield;

  ecs::ReaderId fire_reader;
  ecs::ReaderId trap_reader;
  std::vector<ecs::Entity> entities;
  std::vector<DamageEvent> hits;
  std::vector<ecs::Entity> laid_traps;

  static constexpr std::size_t kFilters = 15;
  static constexpr std::array<std::string_view, kFilters> kNames = {
      skills::ExperienceDamageFilterSystem::timer_name, skills::SkillDamageFilterSystem::timer_name,
      buff::BuffDamageFilterSystem::timer_name,        explosion::ExplosionSystem::timer_name,
      tags::TagDamageFilterSystem::timer_name,          bullet::BulletRedirectSystem::timer_name,
      mirrordamage::MirrorDamageFilterSystem::timer_name, mirrordamage::FlammableSystem::timer_name,
      traps::TrapSystem::timer_name,                    hats::DamageCriticalFilterSystem::timer_name,
      hats::HatDamageFilterSystem::timer_name,          illusionhat::IllusionHatSystem::timer_name,
      shield::ShieldDamageFilterSystem::timer_name,     shield::SpiderShieldSystem::timer_name,
      shield::IceShieldSystem::timer_name};
  std::array<std::uint64_t, kFilters> filter_allocations{};

  static inventory::ItemsDatabase& with_shields(inventory::ItemsDatabase& database) {
    for (inventory::ItemType kind : {item::SimpleShield, item::SpikeShield, item::IceShield, item::SpiderShield}) {
      database.records[kind] = chain_shield_item(kind);
    }
    return database;
  }

  explicit FilterChainBench(int hits_per_tick)
      : buffs(config, with_shields(database)), shields(config, database) {
    ensure_chain_access<skills::ExperienceDamageFilterSystem>(world);
    ensure_chain_access<skills::SkillDamageFilterSystem>(world);
    ensure_chain_access<buff::BuffDamageFilterSystem>(world);
    ensure_chain_access<explosion::ExplosionSystem>(world);
    ensure_chain_access<tags::TagDamageFilterSystem>(world);
    ensure_chain_access<bullet::BulletRedirectSystem>(world);
    ensure_chain_access<mirrordamage::MirrorDamageFilterSystem>(world);
    ensure_chain_access<mirrordamage::FlammableSystem>(world);
    ensure_chain_access<traps::TrapSystem>(world);
    ensure_chain_access<hats::DamageCriticalFilterSystem>(world);
    ensure_chain_access<hats::HatDamageFilterSystem>(world);
    ensure_chain_access<illusionhat::IllusionHatSystem>(world);
    ensure_chain_access<shield::ShieldDamageFilterSystem>(world);
    ensure_chain_access<shield::SpiderShieldSystem>(world);
    ensure_chain_access<shield::IceShieldSystem>(world);
    world.register_component<damage::DamageReceiverComponent>();
    world.register_component<damage::MirrorDamageComponent>();
    world.register_component<mirrordamage::FlammableComponent>();
    // What the ice and web trap prefabs spawn with.
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<tags::TagsComponent>();
    world.register_component<physics::PhysicsComponent>();
    // The fire step and the trap notices have a reader in the server.
    fire_reader = world.fetch_mut<ecs::EventChannel<fire::RequestFireEvent>>().register_reader();
    trap_reader = world.fetch_mut<ecs::EventChannel<traps::TrapEvent>>().register_reader();

    build_entities();
    build_hits(hits_per_tick);
    world.fetch_mut<core::gameworld::Time>().total = 10.0;
  }

  void build_entities() {
    auto& table = world.fetch_mut<id::EntityTable>();
    auto& teams = world.fetch_mut<teams::TeamManager>();
    auto& tag_table = world.fetch_mut<tags::Tags>();
    constexpr std::array<inventory::ItemType, 8> kHats = {item::SpikeHat,  item::BoneHat,          item::BearHat,
                                                          item::RageHat,   item::VampireHat,       item::MonsterHunterHat,
                                                          item::NightmareHat, inventory::kNoItem};
    constexpr std::array<inventory::ItemType, 5> kShields = {item::SimpleShield, item::SpikeShield, item::IceShield,
                                                             item::SpiderShield, inventory::kNoItem};
    constexpr std::array<buff::BuffKind, 4> kBuffs = {buff::BuffKind::Resist, buff::BuffKind::HighDamage,
                                                      buff::BuffKind::Fire, buff::BuffKind::FireResist};
    for (int i = 0; i < kChainEntities; ++i) {
      const ecs::Entity e = world.create_entity();
      entities.push_back(e);
      const std::uint64_t id = 1000 + static_cast<std::uint64_t>(i);
      id::register_in_entity_table(table, id, e);
      world.insert(e, id::IdComponent{id});
      world.insert(e, damage::DamageReceiverComponent{});
      health::HealthComponent hp;
      hp.health.value = 40.0f + static_cast<float>(i % 60);  // rage and vampire hats see a hurt wearer
      hp.max_health.value = 100.0f;
      world.insert(e, hp);
      world.insert(e, TransformComponent({static_cast<float>(i % 40), static_cast<float>(i / 40)}, 0.0f));

      // Tags: characters (trappable, some enemies), units, buildings.
      std::vector<tags::Tag> kinds;
      switch (i % 4) {
        case 0: kinds = {tags::Tag::Characters, tags::Tag::Trappable, tags::Tag::WebTrappable}; break;
        case 1: kinds = {tags::Tag::Units, tags::Tag::Enemies, tags::Tag::Trappable}; break;
        case 2: kinds = {tags::Tag::Characters, tags::Tag::Enemies}; break;
        default: kinds = {tags::Tag::Buildings}; break;
      }
      tag_table.set_entity_tags(e.index, kinds);

      if (i % 4 != 3) {
        inventory::InventoryComponent inventory;
        const inventory::ItemType hat = kHats[static_cast<std::size_t>(i % kHats.size())];
        if (hat != inventory::kNoItem) {
          inventory.hat_slot.value.stack = inventory::make_item_stack(chain_hat_item(hat), 1);
          inventory.active_hat_type.value = hat;
        }
        const inventory::ItemType shield = kShields[static_cast<std::size_t>((i / 3) % kShields.size())];
        if (shield != inventory::kNoItem) {
          inventory.shield_slot.value.stack = inventory::make_item_stack(database.records.at(shield), 1);
        }
        world.insert(e, std::move(inventory));
      }
      if (i % 5 != 4) {
        buff::BuffComponent buff_record;
        buff::add_buff(buff_record, kBuffs[static_cast<std::size_t>(i % kBuffs.size())], 1e9);
        world.insert(e, std::move(buff_record));
      }
      if (i % 3 == 0) {
        experience::ExperienceComponent level;
        level.level.value = 1 + i % 10;
        level.damage_bonus = 0.02f * static_cast<float>(i % 10);
        level.power_bonus = 0.03f * static_cast<float>(i % 10);
        world.insert(e, std::move(level));
      }
      if (i % 7 == 0) {
        progression::SkillTreeComponent skills_record;
        skills_record.selected_skills = {i % 2 == 0 ? skills::kDamage5Skill : skills::kDamage10Skill,
                                         skills::kBuildingDefenseSkill};
        world.insert(e, std::move(skills_record));
      }
      if (i % 50 == 3) world.insert(e, damage::MirrorDamageComponent{0.3f});
      if (i % 25 == 7) world.insert(e, mirrordamage::FlammableComponent{});
      if (i % 8 == 0 && i < 400) {  // teams of four among the first characters
        const std::uint64_t team = static_cast<std::uint64_t>(i / 32);
        teams.member_to_team[id] = team;
        teams.members[team].push_back(id);
      }
    }
  }

  void build_hits(int count) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> anyone(0, kChainEntities - 1);
    constexpr std::array<inventory::ItemType, 4> kWeapons = {item::Sword, item::Hand, item::Bow, inventory::kNoItem};
    constexpr std::array<DamageKind, 3> kKinds = {DamageKind::melee, DamageKind::range, DamageKind::fire};
    for (int h = 0; h < count; ++h) {
      DamageEvent hit;
      hit.from = entities[static_cast<std::size_t>(anyone(rng))];
      hit.to = h % 10 == 0 ? hit.from : entities[static_cast<std::size_t>(anyone(rng))];
      hit.damage = 5.0f + static_cast<float>(h % 7);
      hit.power = h % 3 == 0 ? 2.0f : 0.0f;
      hit.push = h % 5 == 0 ? 2.0f : 0.0f;
      hit.item = kWeapons[static_cast<std::size_t>(h % kWeapons.size())];
      hit.tag = kKinds[static_cast<std::size_t>(h % kKinds.size())];
      hit.critical_chance = h % 4 == 0 ? 0.05f : 0.0f;
      hit.ignore_shield_chance = h % 6 == 0 ? 0.2f : 0.0f;
      hit.redirectable = h % 9 == 0;
      if (h % 20 == 5) {
        hit.tag_mul = std::make_unique<tags::TagMultipliers>(tags::TagMultipliers{{tags::Tag::Buildings, 2.0f}});
      }
      hits.push_back(std::move(hit));
    }
  }

  // What the sources would have appended; what the network, the fire step and
  // the trap readers would have taken away; the traps the shields laid gone.
  void prepare_tick() {
    world.maintain();
    auto& trapped = world.fetch_mut<traps::TrappedEntities>();
    for (const auto& [target, trap] : trapped.trap_of) world.delete_entity(trap);
    trapped.trap_of.clear();
    world.maintain();
    world.fetch_mut<damage::DamageEvents>().events.assign(hits.begin(), hits.end());
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    (void)world.fetch_mut<ecs::EventChannel<fire::RequestFireEvent>>().read(fire_reader);
    (void)world.fetch_mut<ecs::EventChannel<traps::TrapEvent>>().read(trap_reader);
    world.fetch_mut<core::gameworld::Time>().total += 0.05;  // 20 ticks a second
  }

  template <class S>
  void step(std::size_t index, S& system) {
    const std::uint64_t before = velmoran::bench::g_allocations.load(std::memory_order_relaxed);
    system.run(world);
    filter_allocations[index] += velmoran::bench::g_allocations.load(std::memory_order_relaxed) - before;
  }

  void run_chain() {
    step(0, experience);
    step(1, skill);
    step(2, buffs);
    step(3, explosions);
    step(4, tag_filter);
    step(5, redirect);
    step(6, mirror);
    step(7, flammable);
    step(8, trap_system);
    step(9, critical);
    step(10, hat_filter);
    step(11, illusion);
    step(12, shields);
    step(13, spider_shield);
    step(14, ice_shield);
  }
};

void BM_FilterChain(benchmark::State& state) {
  velmoran::random::seed_thread_generator(1);
  const int hits_per_tick = static_cast<int>(state.range(0));
  FilterChainBench bench(hits_per_tick);
  for (int warm = 0; warm < 3; ++warm) {
    bench.prepare_tick();
    bench.run_chain();
  }
  bench.filter_allocations = {};
  std::uint64_t allocations = 0;
  std::uint64_t events_out = 0;
  std::uint64_t traps_laid = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.prepare_tick();
    state.ResumeTiming();
    const std::uint64_t start = velmoran::bench::g_allocations.load(std::memory_order_relaxed);
    bench.run_chain();
    allocations += velmoran::bench::g_allocations.load(std::memory_order_relaxed) - start;
    events_out += bench.world.fetch<damage::DamageEvents>().events.size();
    traps_laid += bench.world.fetch<traps::TrappedEntities>().trap_of.size();
  }
  const double ticks = static_cast<double>(state.iterations());
  state.counters["events in"] = hits_per_tick;
  state.counters["events out"] = static_cast<double>(events_out) / ticks;
  state.counters["traps laid/tick"] = static_cast<double>(traps_laid) / ticks;
  state.counters["allocs/tick"] = static_cast<double>(allocations) / ticks;
  state.counters["allocs/event"] =
      hits_per_tick == 0 ? 0.0 : static_cast<double>(allocations) / ticks / static_cast<double>(hits_per_tick);
  for (std::size_t f = 0; f < FilterChainBench::kFilters; ++f) {
    if (bench.filter_allocations[f] == 0) continue;
    state.counters[std::string(FilterChainBench::kNames[f]) + " allocs/tick"] =
        static_cast<double>(bench.filter_allocations[f]) / ticks;
  }
}
BENCHMARK(BM_FilterChain)->Arg(0)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
