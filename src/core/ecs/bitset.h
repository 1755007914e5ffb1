#pragma once
// A growable two-level bit set of entity indices.
//
// Level 0 holds one bit per index in 64-bit words; level 1 holds one bit per
// level-0 word, set exactly when that word is not zero. Joins AND the level-1
// words of their storages first, so long runs of empty words of a sparse
// storage are skipped 4096 indices at a time, and iteration is always in
// ascending index order.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmoran::ecs {

class BitSet {
 public:
  // Adds `index`; true when it was not in the set before.
  bool add(std::uint32_t index) {
    const std::size_t w = index >> 6;
    if (w >= words_.size()) grow(w + 1);
    const std::uint64_t bit = std::uint64_t(1) << (index & 63);
    const std::uint64_t old = words_[w];
    if (old & bit) return false;
    if (old == 0) summary_[w >> 6] |= std::uint64_t(1) << (w & 63);
    words_[w] = old | bit;
    return true;
  }

  // Removes `index`; true when it was in the set.
  bool remove(std::uint32_t index) {
    const std::size_t w = index >> 6;
    if (w >= words_.size()) return false;
    const std::uint64_t bit = std::uint64_t(1) << (index & 63);
    const std::uint64_t old = words_[w];
    if (!(old & bit)) return false;
    words_[w] = old & ~bit;
    if (words_[w] == 0) summary_[w >> 6] &= ~(std::uint64_t(1) << (w & 63));
    return true;
  }

  bool contains(std::uint32_t index) const {
    const std::size_t w = index >> 6;
    return w < words_.size() && ((words_[w] >> (index & 63)) & 1);
  }

  // Empties the set; keeps the memory. Costs one step per non-empty word.
  void clear() {
    for (std::size_t s = 0; s < summary_.size(); ++s) {
      std::uint64_t bits = summary_[s];
      while (bits) {
        words_[(s << 6) + std::countr_zero(bits)] = 0;
        bits &= bits - 1;
      }
      summary_[s] = 0;
    }
  }

  bool empty() const {
    for (std::uint64_t s : summary_)
      if (s) return false;
    return true;
  }

  // Number of indices in the set.
  std::size_t count() const {
    std::size_t n = 0;
    for (std::size_t s = 0; s < summary_.size(); ++s) {
      std::uint64_t bits = summary_[s];
      while (bits) {
        n += std::popcount(words_[(s << 6) + std::countr_zero(bits)]);
        bits &= bits - 1;
      }
    }
    return n;
  }

  // Calls f(index) for every index, ascending. f must not change this set.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t s = 0; s < summary_.size(); ++s) {
      std::uint64_t sbits = summary_[s];
      while (sbits) {
        const std::size_t w = (s << 6) + std::countr_zero(sbits);
        sbits &= sbits - 1;
        std::uint64_t bits = words_[w];
        while (bits) {
          f(std::uint32_t((w << 6) + std::countr_zero(bits)));
          bits &= bits - 1;
        }
      }
    }
  }

  // The indices in ascending order, as a new list.
  std::vector<std::uint32_t> to_vector() const {
    std::vector<std::uint32_t> out;
    for_each([&](std::uint32_t i) { out.push_back(i); });
    return out;
  }

  // Raw words for joins: level-0 word w covers indices [64w, 64w + 64),
  // level-1 word s covers level-0 words [64s, 64s + 64).
  std::size_t word_count() const { return words_.size(); }
  const std::uint64_t* words() const { return words_.data(); }
  std::uint64_t word(std::size_t w) const { return w < words_.size() ? words_[w] : 0; }
  std::size_t summary_count() const { return summary_.size(); }
  const std::uint64_t* summary() const { return summary_.data(); }

  friend bool operator==(const BitSet& a, const BitSet& b) {
    const std::size_t n = a.words_.size() > b.words_.size() ? a.words_.size() : b.words_.size();
    for (std::size_t w = 0; w < n; ++w)
      if (a.word(w) != b.word(w)) return false;
    return true;
  }

 private:
  void grow(std::size_t word_count) {
    words_.resize(word_count, 0);
    summary_.resize((word_count + 63) >> 6, 0);
  }

  std::vector<std::uint64_t> words_;
  std::vector<std::uint64_t> summary_;
};

}  // namespace velmoran::ecs
