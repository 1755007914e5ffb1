#include "modules/inventory/item_stack.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "utils/log.h"
#include "utils/panic.h"
#include "utils/uuid.h"

namespace velmoran::modules::inventory {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::inventory";
constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::string owner_tag(std::string_view user_id) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(user_id.data(), user_id.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16) {
    panic("MD5 is unavailable: cannot compute an owner tag");
  }
  std::string tag;
  tag.reserve(8);
  for (unsigned i = 0; i < 4; ++i) {
    tag += kHexDigits[digest[i] >> 4];
    tag += kHexDigits[digest[i] & 0x0F];
  }
  return tag;
}

ItemStack make_item_stack(ItemInfo item, std::uint64_t count) {
  return ItemStack{.item = std::move(item), .count = count, .lock_hash = {}, .source = {}, .uuid = new_uuid_text()};
}

std::vector<ItemStack> normalize_stacks_for_drop(std::vector<ItemStack> stacks) {
  // 1. A repeated identity gets a new one; the new text is not remembered.
  std::unordered_set<std::string> seen;
  for (ItemStack& stack : stacks) {
    if (!seen.insert(stack.uuid).second) stack.uuid = new_uuid_text();
  }

  // 2. Stackable kinds merge into the first stack of their kind with the same
  // owner tag, past the limit. Stacks bound to different players (or bound and
  // unbound) stay apart: merging would hand one player's items to another.
  std::vector<ItemStack> merged;
  std::unordered_map<ItemType, std::vector<std::size_t>> merged_by_kind;
  std::vector<ItemStack> kept;
  for (ItemStack& stack : stacks) {
    if (stack.stack_limit() < 2 || stack.kind() == item::Coin) {
      kept.push_back(std::move(stack));
      continue;
    }
    // The last stack of the kind and tag is the one still taking counts.
    std::vector<std::size_t>& same_kind = merged_by_kind[stack.kind()];
    const auto taken = std::find_if(same_kind.rbegin(), same_kind.rend(),
                                    [&](std::size_t at) { return merged[at].lock_hash == stack.lock_hash; });
    if (taken != same_kind.rend() && merged[*taken].count <= std::numeric_limits<std::uint64_t>::max() - stack.count) {
      merged[*taken].count += stack.count;
    } else {
      same_kind.push_back(merged.size());
      merged.push_back(std::move(stack));
    }
  }

  // 3. Single-item kinds split into stacks of one with new identities.
  std::vector<ItemStack> copies;
  for (ItemStack& stack : kept) {
    if (stack.stack_limit() > 1 || stack.count < 2 || stack.kind() == item::Coin) continue;
    if (stack.count > kMaxDropPiecesPerStack) {
      VLOG_WARN(kLogTarget, "A stack of {} single items of kind {} drops as {}; the rest is discarded", stack.count,
                static_cast<std::uint32_t>(stack.kind()), kMaxDropPiecesPerStack);
      stack.count = kMaxDropPiecesPerStack;
    }
    for (std::uint64_t i = 1; i < stack.count; ++i) {
      ItemStack copy = stack;
      copy.count = 1;
      copy.uuid = new_uuid_text();
      copies.push_back(std::move(copy));
    }
    stack.count = 1;
  }

  merged.reserve(merged.size() + kept.size() + copies.size());
  for (ItemStack& stack : kept) merged.push_back(std::move(stack));
  for (ItemStack& stack : copies) merged.push_back(std::move(stack));
  return merged;
}

}  // namespace velmoran::modules::inventory
