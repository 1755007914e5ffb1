#include "wordsieve/word_set.h"

#include <cstring>

namespace velmoran::wordsieve {

std::uint64_t WordSet::hash(std::string_view text) {
  // Eight bytes at a time, each step a multiply and a shift (the mixing steps
  // of splitmix64). The set is fixed, so no text can lengthen another's probe.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  std::uint64_t w = 0;
  std::memcpy(&w, text.data() + i, text.size() - i);
  h = (h ^ w) * 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

void WordSet::place(std::uint64_t h, std::uint32_t word) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    if (slots_[i].word == 0) {
      slots_[i] = {h, word};
      return;
    }
  }
}

void WordSet::insert(std::string_view word) {
  if (contains(word)) return;
  words_.emplace_back(word);
  if (word.size() < shortest_) shortest_ = word.size();
  if (word.size() > longest_) longest_ = word.size();
  if (words_.size() * 4 > slots_.size()) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.word != 0) place(slot.hash, slot.word);
    }
  }
  place(hash(word), static_cast<std::uint32_t>(words_.size()));
}

bool WordSet::contains(std::string_view text) const {
  if (slots_.empty() || text.size() < shortest_ || text.size() > longest_) return false;
  const std::uint64_t h = hash(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.word == 0) return false;
    if (slot.hash == h && words_[slot.word - 1] == text) return true;
  }
}

}  // namespace velmoran::wordsieve
