#pragma once
// Joins: visit every index present in all constraining terms and absent from
// every `without` term, in ascending index order.
//
//   auto& pos = world.write<Position>();
//   const auto& vel = world.read<Velocity>();
//   ecs::join(pos, vel).each([](Position& p, const Velocity& v) { p.x += v.dx; });
//
//   for (auto [e, hp, shield] : ecs::join(world.entities(), hp_storage, ecs::maybe(shields)))
//     ...   // e: Entity, hp: Health&, shield: const Shield* (nullptr when absent)
//
// Terms and what each hands to the callback (in term order; `without` hands nothing):
//   Storage<T>&            T&          (a tracked storage flags "modified" per element)
//   const Storage<T>&      const T&
//   const Entities&        Entity      (live entities as of the last maintenance)
//   const BitSet&          std::uint32_t index
//   maybe(storage)         T* / const T*, nullptr when absent; does not narrow the join
//   without(x)             nothing; drops indices present in x (storage, Entities or BitSet)
// At least one term must narrow the join (a storage, Entities or BitSet).
//
// While a join runs, do not insert into or remove from the storages it
// iterates (collect the indices, or use the deferred queue); components of
// other storages may change freely.
//
// each() compiles to a loop over the AND of the 64-bit words of the terms'
// bit sets with the component access inlined: no virtual call and no
// type-erased callable per entity.
#include <array>
#include <bit>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/ecs/bitset.h"
#include "core/ecs/entities.h"
#include "core/ecs/storage.h"

namespace velmoran::ecs {

template <class S>
struct Maybe {
  S* storage;
};
template <class S>
struct Without {
  const S* set;
};

template <Component T>
Maybe<Storage<T>> maybe(Storage<T>& s) {
  return {&s};
}
template <Component T>
Maybe<const Storage<T>> maybe(const Storage<T>& s) {
  return {&s};
}
template <class S>
Without<S> without(const S& s) {
  return {&s};
}

namespace detail {

// Cached words of a narrowing term's bit set.
struct MaskView {
  const std::uint64_t* words;
  std::size_t word_count;
  const std::uint64_t* summary;
  std::size_t summary_count;
  explicit MaskView(const BitSet& b)
      : words(b.words()), word_count(b.word_count()), summary(b.summary()), summary_count(b.summary_count()) {}
};

// Element access with the storage's arrays cached for the join's duration.
template <Component T>
struct Fetcher {
  static constexpr StorageKind kind = T::ecs_storage;
  T* values;
  const std::uint32_t* slots;
  explicit Fetcher(const Storage<T>& st) {
    auto& s = const_cast<Storage<T>&>(st);
    if constexpr (kind == StorageKind::dense) {
      values = s.dense_values();
      slots = nullptr;
    } else if constexpr (kind == StorageKind::sparse) {
      values = s.sparse_values();
      slots = s.sparse_slots();
    } else {
      values = &s.ref(0);
      slots = nullptr;
    }
  }
  T& at(std::uint32_t i) const {
    if constexpr (kind == StorageKind::dense)
      return values[i];
    else if constexpr (kind == StorageKind::sparse)
      return values[slots[i]];
    else
      return *values;
  }
};

template <Component T>
struct WriteTerm {
  static constexpr bool narrows = true, negates = false, yields = true;
  Storage<T>* s;
  Fetcher<T> f;
  MaskView m;
  explicit WriteTerm(Storage<T>& st) : s(&st), f(st), m(st.mask()) {}
  T& fetch(std::uint32_t i) const {
    if constexpr (Storage<T>::tracked) s->flag_index(i);
    return f.at(i);
  }
};

template <Component T>
struct ReadTerm {
  static constexpr bool narrows = true, negates = false, yields = true;
  Fetcher<T> f;
  MaskView m;
  explicit ReadTerm(const Storage<T>& st) : f(st), m(st.mask()) {}
  const T& fetch(std::uint32_t i) const { return f.at(i); }
};

struct EntitiesTerm {
  static constexpr bool narrows = true, negates = false, yields = true;
  const std::int32_t* gen;
  MaskView m;
  explicit EntitiesTerm(const Entities& e) : gen(e.generations()), m(e.mask()) {}
  Entity fetch(std::uint32_t i) const { return Entity{i, gen[i]}; }
};

struct BitSetTerm {
  static constexpr bool narrows = true, negates = false, yields = true;
  MaskView m;
  explicit BitSetTerm(const BitSet& b) : m(b) {}
  std::uint32_t fetch(std::uint32_t i) const { return i; }
};

template <class S>
struct MaybeTerm {
  static constexpr bool narrows = false, negates = false, yields = true;
  S* s;
  explicit MaybeTerm(Maybe<S> m) : s(m.storage) {}
  auto fetch(std::uint32_t i) const {
    if constexpr (std::is_const_v<S>)
      return s->contains_index(i) ? &s->ref(i) : nullptr;
    else
      return s->contains_index(i) ? &s->touch(i) : nullptr;
  }
};

struct WithoutTerm {
  static constexpr bool narrows = false, negates = true, yields = false;
  const BitSet* b;
  explicit WithoutTerm(const BitSet& set) : b(&set) {}
};

template <Component T>
WriteTerm<T> make_term(Storage<T>& s) {
  return WriteTerm<T>(s);
}
template <Component T>
ReadTerm<T> make_term(const Storage<T>& s) {
  return ReadTerm<T>(s);
}
inline EntitiesTerm make_term(const Entities& e) { return EntitiesTerm(e); }
inline BitSetTerm make_term(const BitSet& b) { return BitSetTerm(b); }
template <class S>
MaybeTerm<S> make_term(Maybe<S> m) {
  return MaybeTerm<S>(m);
}
template <class S>
WithoutTerm make_term(Without<S> w) {
  if constexpr (std::is_same_v<S, BitSet>)
    return WithoutTerm(*w.set);
  else
    return WithoutTerm(w.set->mask());
}

template <class... Terms>
constexpr auto yielding_positions() {
  constexpr bool flags[] = {Terms::yields...};
  constexpr std::size_t n = (std::size_t(Terms::yields) + ... + 0);
  std::array<std::size_t, n> out{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < sizeof...(Terms); ++i)
    if (flags[i]) out[k++] = i;
  return out;
}

}  // namespace detail

template <class... Terms>
class Join {
  static_assert((Terms::narrows || ...), "a join needs at least one storage, Entities or BitSet term");
  static constexpr auto kYield = detail::yielding_positions<Terms...>();
  using Seq = std::make_index_sequence<kYield.size()>;

  template <std::size_t... K>
  static auto value_of(std::index_sequence<K...>)
      -> std::tuple<decltype(std::declval<const std::tuple_element_t<kYield[K], std::tuple<Terms...>>&>().fetch(0u))...>;
  using Value = decltype(value_of(Seq{}));

  template <std::size_t... K>
  Value fetch_all(std::uint32_t i, std::index_sequence<K...>) const {
    return Value(std::get<kYield[K]>(terms_).fetch(i)...);
  }

  template <class F, std::size_t... K>
  void call(F& f, std::uint32_t i, std::index_sequence<K...>) const {
    f(std::get<kYield[K]>(terms_).fetch(i)...);
  }

  std::size_t summary_limit() const {
    std::size_t n = ~std::size_t(0);
    std::apply([&](const auto&... t) { ((n = narrow_count(t, n)), ...); }, terms_);
    return n;
  }
  template <class T>
  static std::size_t narrow_count(const T& t, std::size_t n) {
    if constexpr (T::narrows)
      return t.m.summary_count < n ? t.m.summary_count : n;
    else
      return n;
  }

  std::uint64_t summary_word(std::size_t s) const {
    std::uint64_t v = ~std::uint64_t(0);
    std::apply([&](const auto&... t) { ((v &= summary_of(t, s)), ...); }, terms_);
    return v;
  }
  template <class T>
  static std::uint64_t summary_of(const T& t, std::size_t s) {
    if constexpr (T::narrows)
      return t.m.summary[s];
    else
      return ~std::uint64_t(0);
  }

  // Level-0 word w of the join; every narrowing term has word w because its
  // summary bit for w is set.
  std::uint64_t word(std::size_t w) const {
    std::uint64_t v = ~std::uint64_t(0);
    std::apply([&](const auto&... t) { ((v &= word_of(t, w)), ...); }, terms_);
    return v;
  }
  template <class T>
  static std::uint64_t word_of(const T& t, std::size_t w) {
    if constexpr (T::narrows)
      return t.m.words[w];
    else if constexpr (T::negates)
      return ~t.b->word(w);
    else
      return ~std::uint64_t(0);
  }

 public:
  explicit Join(Terms... terms) : terms_(terms...) {}

  // Calls f with one argument per yielding term for every matching index.
  template <class F>
  void each(F&& f) const {
    const std::size_t n1 = summary_limit();
    for (std::size_t s = 0; s < n1; ++s) {
      std::uint64_t sbits = summary_word(s);
      while (sbits) {
        const std::size_t w = (s << 6) + std::size_t(std::countr_zero(sbits));
        sbits &= sbits - 1;
        std::uint64_t bits = word(w);
        if (bits == ~std::uint64_t(0)) {
          // A full word: a plain counted loop the compiler can unroll.
          const std::uint32_t base = std::uint32_t(w << 6);
          for (std::uint32_t k = 0; k < 64; ++k) call(f, base + k, Seq{});
          continue;
        }
        while (bits) {
          const std::uint32_t i = std::uint32_t((w << 6) + std::size_t(std::countr_zero(bits)));
          bits &= bits - 1;
          call(f, i, Seq{});
        }
      }
    }
  }

  // Range form: `for (auto [a, b] : join(...))`; each element is a tuple of
  // the yielded values (references stay references). each() is the faster form.
  class iterator {
   public:
    using value_type = Value;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(const Join* j) : j_(j), n1_(j->summary_limit()) {
      sbits_ = n1_ ? j->summary_word(0) : 0;
      advance();
    }
    value_type operator*() const { return j_->fetch_all(index_, Seq{}); }
    iterator& operator++() {
      advance();
      return *this;
    }
    void operator++(int) { advance(); }
    bool operator==(std::default_sentinel_t) const { return done_; }

   private:
    void advance() {
      for (;;) {
        if (bits_) {
          index_ = std::uint32_t((w_ << 6) + std::size_t(std::countr_zero(bits_)));
          bits_ &= bits_ - 1;
          return;
        }
        while (!sbits_) {
          if (++s_ >= n1_) {
            done_ = true;
            return;
          }
          sbits_ = j_->summary_word(s_);
        }
        w_ = (s_ << 6) + std::size_t(std::countr_zero(sbits_));
        sbits_ &= sbits_ - 1;
        bits_ = j_->word(w_);
      }
    }

    const Join* j_ = nullptr;
    std::size_t n1_ = 0, s_ = 0, w_ = 0;
    std::uint64_t sbits_ = 0, bits_ = 0;
    std::uint32_t index_ = 0;
    bool done_ = false;
  };

  iterator begin() const { return iterator(this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::tuple<Terms...> terms_;
};

template <class... Args>
auto join(Args&&... args) {
  return Join<decltype(detail::make_term(std::forward<Args>(args)))...>(detail::make_term(std::forward<Args>(args))...);
}

}  // namespace velmoran::ecs
