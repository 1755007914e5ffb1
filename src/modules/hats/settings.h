#pragma once
// The hats' tuning values, read once when a system is built. A key that is
// missing or no number counts as 0 (with a start-up warning naming it).
#include <cstdint>
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/hats/hat_rules.h"

namespace velmoran::modules::hats {

// The critical-chance column: the nightmare and jason hats.
HatRules critical_hat_rules(const Config& config);

// The defence and offence columns of the twelve hats that change hits, read
// in this order: rage, bone, spike, cactus (also the flower cactus), vampire,
// bear, harley wig (hand factor, then push), monster hunter (attack, then
// defence), polar, harlequin.
HatRules damage_hat_rules(const Config& config);

// A hat that may reward its wearer's kills.
struct SpawnHatSettings {
  float spawn_chance = 0.0f;       // "hats.<hat>.spawn_chance"
  std::uint32_t spawn_count = 0;   // "hats.<hat>.spawn_count"
};

// `hat` is the settings name of the hat ("druidhat").
SpawnHatSettings read_spawn_hat_settings(const Config& config, std::string_view hat);

}  // namespace velmoran::modules::hats
