#pragma once
// The world-wide tag table: every tag test of the game rules asks it rather
// than an entity's TagsComponent. The tag system keeps it in step with the
// components, one tick late at most for components added after it runs.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "modules/tags/components.h"

namespace velmoran::modules::tags {

// One bit per tag (38 tags fit a 64-bit word).
using TagMask = std::uint64_t;

constexpr TagMask tag_bit(Tag tag) { return TagMask{1} << static_cast<unsigned>(tag); }

inline TagMask tag_mask(std::span<const Tag> tags) {
  TagMask mask = 0;
  for (Tag tag : tags) mask |= tag_bit(tag);
  return mask;
}
inline TagMask tag_mask(std::initializer_list<Tag> tags) { return tag_mask(std::span(tags.begin(), tags.size())); }

// World resource: the tags of each entity, by entity index. An entity that
// holds no entry answers every test with false, as does one with no tags.
class Tags {
 public:
  // Replaces the entity's tags with the listed ones.
  void set_entity_tags(std::uint32_t index, std::span<const Tag> tags) {
    if (index >= masks_.size()) masks_.resize(static_cast<std::size_t>(index) + 1, 0);
    masks_[index] = tag_mask(tags);
  }
  void remove_entity(std::uint32_t index) {
    if (index < masks_.size()) masks_[index] = 0;
  }

  TagMask mask_of(std::uint32_t index) const { return index < masks_.size() ? masks_[index] : 0; }
  bool has_tag(std::uint32_t index, Tag tag) const { return (mask_of(index) & tag_bit(tag)) != 0; }
  // False for an empty list.
  bool has_any_tag(std::uint32_t index, std::span<const Tag> tags) const {
    return (mask_of(index) & tag_mask(tags)) != 0;
  }
  bool has_any_tag(std::uint32_t index, TagMask mask) const { return (mask_of(index) & mask) != 0; }

 private:
  std::vector<TagMask> masks_;
};

}  // namespace velmoran::modules::tags
