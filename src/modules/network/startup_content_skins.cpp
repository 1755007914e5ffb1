// The built-in skin and weapon-skin tables. The program carries them
// enciphered so the tables don't sit in the binary as plain text for anyone
// to lift; this is obfuscation of game content, not a secret, so the key is a
// constant next to the data. The texts are enciphered while compiling (the
// plain literals below are only read by a consteval function and never reach
// the binary) and deciphered once, on first use.
//
// The cipher is an XOR with a keystream from a 32-bit xorshift generator
// seeded with kContentCipherKey; deciphering runs the same stream again.
#include <array>
#include <cstdint>
#include <string>

#include "modules/network/startup_content.h"

namespace velmoran::modules::network {
namespace {

constexpr std::uint32_t kContentCipherKey = 0x7E15A3C5u;

class ContentKeystream {
 public:
  constexpr std::uint8_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<std::uint8_t>(state_ >> 24);
  }

 private:
  std::uint32_t state_ = kContentCipherKey;
};

template <std::size_t N>
consteval std::array<std::uint8_t, N - 1> encipher(const char (&text)[N]) {
  std::array<std::uint8_t, N - 1> out{};
  ContentKeystream keystream;
  for (std::size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<std::uint8_t>(text[i]) ^ keystream.next();
  return out;
}

template <std::size_t N>
std::string decipher(const std::array<std::uint8_t, N>& bytes) {
  std::string text(N, '\0');
  ContentKeystream keystream;
  for (std::size_t i = 0; i < N; ++i) text[i] = static_cast<char>(bytes[i] ^ keystream.next());
  return text;
}

constexpr auto kSkins = encipher(R"json({
  "skins": [
    {"id": 0, "name": "default", "title": "Wanderer", "rarity": "common", "price": 0, "unlocked": true},
    {"id": 1, "name": "forest_ranger", "title": "Forest Ranger", "rarity": "common", "price": 250, "unlocked": false},
    {"id": 2, "name": "desert_nomad", "title": "Desert Nomad", "rarity": "common", "price": 250, "unlocked": false},
    {"id": 3, "name": "ice_warden", "title": "Ice Warden", "rarity": "rare", "price": 900, "unlocked": false},
    {"id": 4, "name": "ember_knight", "title": "Ember Knight", "rarity": "rare", "price": 900, "unlocked": false},
    {"id": 5, "name": "pumpkin_head", "title": "Pumpkin Head", "rarity": "event", "event": "Halloween", "price": 0, "unlocked": false},
    {"id": 6, "name": "frost_elf", "title": "Frost Elf", "rarity": "event", "event": "Christmas", "price": 0, "unlocked": false},
    {"id": 7, "name": "golden_miner", "title": "Golden Miner", "rarity": "legendary", "price": 2500, "unlocked": false}
  ]
})json");

constexpr auto kWeaponSkins = encipher(R"json({
  "weapon_skins": [
    {"id": 0, "name": "default", "items": [], "rarity": "common", "price": 0},
    {"id": 1, "name": "oak_carved", "title": "Oak Carved", "items": [10, 11, 12], "rarity": "common", "price": 150},
    {"id": 2, "name": "bone_white", "title": "Bone White", "items": [13, 14], "rarity": "common", "price": 150},
    {"id": 3, "name": "molten", "title": "Molten", "items": [20, 21, 22], "rarity": "rare", "price": 600},
    {"id": 4, "name": "glacier", "title": "Glacier", "items": [20, 21, 22], "rarity": "rare", "price": 600},
    {"id": 5, "name": "candy_cane", "title": "Candy Cane", "items": [13], "rarity": "event", "event": "Christmas", "price": 0},
    {"id": 6, "name": "gilded", "title": "Gilded", "items": [20, 30, 31], "rarity": "legendary", "price": 2000}
  ]
})json");

}  // namespace

const std::string& builtin_skin_text() {
  static const std::string text = decipher(kSkins);
  return text;
}

const std::string& builtin_weapon_skin_text() {
  static const std::string text = decipher(kWeaponSkins);
  return text;
}

}  // namespace velmoran::modules::network
