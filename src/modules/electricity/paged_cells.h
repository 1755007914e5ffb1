#pragma once
// One value per grid cell, kept in pages of 256 cells that are made on the
// first write into them. Electrical parts stand in a few places of a map of
// hundreds of thousands of cells: a dense array of per-cell lists cost tens
// of megabytes, almost all of them empty, whereas these pages cost one pointer
// per 256 cells plus the pages where parts stand. Every cell of a page not
// made reads as the blank value.
#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace velmoran::modules::electricity {

template <class T>
class PagedCells {
 public:
  static constexpr std::size_t kPageBits = 8;
  static constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;

  PagedCells() = default;
  PagedCells(const PagedCells& other) { *this = other; }
  PagedCells& operator=(const PagedCells& other) {
    if (this == &other) return *this;
    size_ = other.size_;
    blank_ = other.blank_;
    pages_.clear();
    pages_.resize(other.pages_.size());
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      if (other.pages_[i]) pages_[i] = std::make_unique<Page>(*other.pages_[i]);
    }
    return *this;
  }
  PagedCells(PagedCells&&) noexcept = default;
  PagedCells& operator=(PagedCells&&) noexcept = default;

  // `cells` cells, each the blank value; the pages made before are dropped.
  void assign(std::size_t cells, const T& blank) {
    pages_.clear();
    pages_.resize((cells + kPageSize - 1) / kPageSize);
    pages_.shrink_to_fit();
    size_ = cells;
    blank_ = blank;
  }

  std::size_t size() const { return size_; }

  // Reads a cell (below size()) without making its page.
  const T& operator[](std::size_t cell) const {
    const auto& page = pages_[cell >> kPageBits];
    return page ? (*page)[cell & (kPageSize - 1)] : blank_;
  }
  // The cell to change (below size()), its page made when it is not yet.
  T& edit(std::size_t cell) {
    auto& page = pages_[cell >> kPageBits];
    if (!page) {
      page = std::make_unique<Page>();
      page->fill(blank_);
    }
    return (*page)[cell & (kPageSize - 1)];
  }

  // Calls f(cell, value) for the cells of the pages made, in ascending
  // order of cell (the cells of the other pages hold the blank value).
  template <class F>
  void for_each_made(F&& f) const {
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      if (!pages_[p]) continue;
      const std::size_t first = p * kPageSize;
      const std::size_t end = first + kPageSize < size_ ? first + kPageSize : size_;
      for (std::size_t cell = first; cell < end; ++cell) f(cell, (*pages_[p])[cell - first]);
    }
  }

 private:
  using Page = std::array<T, kPageSize>;
  std::vector<std::unique_ptr<Page>> pages_;
  std::size_t size_ = 0;
  T blank_{};
};

}  // namespace velmoran::modules::electricity
