#pragma once
// The listed words: a fixed set of texts looked up by any text. Open
// addressing over a power-of-two table kept at most a quarter full, so a
// lookup is one hash of the text and, almost always, one slot.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::wordsieve {

class WordSet {
 public:
  // A text already in the set is not added again.
  void insert(std::string_view word);
  bool contains(std::string_view text) const;

  std::size_t size() const { return words_.size(); }
  // Byte lengths of the shortest and the longest word; a text outside them
  // needs no lookup.
  std::size_t shortest() const { return shortest_; }
  std::size_t longest() const { return longest_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t word = 0;  // index into words_ + 1; 0 for an empty slot
  };
  static std::uint64_t hash(std::string_view text);
  void place(std::uint64_t hash, std::uint32_t word);

  std::vector<Slot> slots_;
  std::vector<std::string> words_;
  std::size_t shortest_ = SIZE_MAX;
  std::size_t longest_ = 0;
};

}  // namespace velmoran::wordsieve
