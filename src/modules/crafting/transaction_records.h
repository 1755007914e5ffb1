#pragma once
// The records the shop and repair pipelines send along with their coin
// transactions. The repository hands them back unread with its answer, and
// the pipeline finishes the request from them: a purchase in 16 bytes, a
// repair in 32, little-endian.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::crafting {

struct PurchaseRecord {
  std::int32_t id = 0;  // the request's id
  inventory::ItemType item = inventory::kNoItem;
  std::uint32_t count = 0;
  std::int32_t price = 0;  // coins paid for all of them
};

struct RepairRecord {
  std::int32_t id = 0;
  std::uint32_t slot_index = 0;  // the request's slot index
  inventory::ItemType item = inventory::kNoItem;
  std::int32_t price = 0;
  std::uint64_t item_key = 0;  // the repaired stack's identity, hashed
};

std::array<std::uint8_t, 16> encode_purchase(const PurchaseRecord& record);
// Nothing when the bytes name no item kind.
std::optional<PurchaseRecord> decode_purchase(const std::array<std::uint8_t, 16>& bytes);

std::array<std::uint8_t, 32> encode_repair(const RepairRecord& record);
std::optional<RepairRecord> decode_repair(const std::array<std::uint8_t, 32>& bytes);

// A 64-bit FNV-1a hash of a stack's uuid text.
std::uint64_t item_key(std::string_view uuid);

}  // namespace velmoran::modules::crafting
