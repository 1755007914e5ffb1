/*
 * Packs purchase and repair records into fixed byte arrays and reads them back, lowest byte first
 * whatever the machine's own order. Encoder and decoder share hand-written offsets, so a field
 * moved or widened in one must change in the other; unused bytes at the end stay zero.
 */
#include "modules/crafting/transaction_records.h"

#include <cstddef>

namespace velmoran::modules::crafting {
namespace {

template <class T, std::size_t N>
void put(std::array<std::uint8_t, N>& bytes, std::size_t at, T value) {
  // A negative value is sign-extended, but only its own width is written: an int32 of -2 becomes
  // FE FF FF FF, and get casts those four bytes back to -2.
  const auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class T, std::size_t N>
T get(const std::array<std::uint8_t, N>& bytes, std::size_t at) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
  return static_cast<T>(bits);
}

}  // namespace

// The id takes bytes 0-3, the item 4-5, the count 6-9 and the price 10-13.
std::array<std::uint8_t, 16> encode_purchase(const PurchaseRecord& record) {
  std::array<std::uint8_t, 16> bytes{};
  put(bytes, 0, record.id);
  put(bytes, 4, record.item);
  put(bytes, 6, record.count);
  put(bytes, 10, record.price);
  return bytes;
}

std::optional<PurchaseRecord> decode_purchase(const std::array<std::uint8_t, 16>& bytes) {
  PurchaseRecord record{get<std::int32_t>(bytes, 0), get<inventory::ItemType>(bytes, 4), get<std::uint32_t>(bytes, 6),
                        get<std::int32_t>(bytes, 10)};
  // Bytes that name no item kind give no record, so callers must test the result before use.
  if (!inventory::is_item_kind(record.item)) return std::nullopt;
  return record;
}

std::array<std::uint8_t, 32> encode_repair(const RepairRecord& record) {
  std::array<std::uint8_t, 32> bytes{};
  put(bytes, 0, record.id);
  put(bytes, 4, record.slot_index);
  put(bytes, 8, record.item);
  put(bytes, 10, record.price);
  put(bytes, 14, record.item_key);
  return bytes;
}

std::optional<RepairRecord> decode_repair(const std::array<std::uint8_t, 32>& bytes) {
  RepairRecord record{get<std::int32_t>(bytes, 0), get<std::uint32_t>(bytes, 4), get<inventory::ItemType>(bytes, 8),
                      get<std::int32_t>(bytes, 10), get<std::uint64_t>(bytes, 14)};
  if (!inventory::is_item_kind(record.item)) return std::nullopt;
  return record;
}

// A 64-bit FNV-1a hash, which fits a uuid of any length into the record's eight key bytes.
// Different uuids can in principle share a key.
std::uint64_t item_key(std::string_view uuid) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : uuid) {
    // The cast keeps a negative char from sign-extending and flipping the upper bits of the hash.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace velmoran::modules::crafting
