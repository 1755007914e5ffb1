// The generated code for every field kind, on a small schema of its own:
// round trips, the unpacked writer, packed reading, unknown fields, the
// failure cases of the reader and the nesting limit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture_protos/fixture_kinds.msg.h"
#include "hex.h"
#include "modules/network/protos/wire.h"

namespace velmoran::protos::fixture {
namespace fixture_kinds_cases {

using test::hex;
using test::to_hex;

// Mostly values at the edge of their kind, none at its default, so that each assigned field is
// written and a lost one shows up as an inequality.
Scalars full_scalars() {
  Scalars s;
  s.f_double = -1.25e300;
  s.f_float = 3.5f;
  s.f_int64 = std::numeric_limits<std::int64_t>::min();
  s.f_uint64 = std::numeric_limits<std::uint64_t>::max();
  // A negative int32 is sign-extended to 64 bits before it is written, so this value takes ten
  // varint bytes, not five.
  s.f_int32 = -70000;
  s.f_fixed64 = 0x0102030405060708ull;
  s.f_fixed32 = 0xDEADBEEF;
  s.f_bool = true;
  s.f_string = "ünïcödé ✓";
  // These bytes are not valid UTF-8, which a string field would refuse; a bytes field has to carry
  // them unchanged.
  s.f_bytes = {0x00, 0xFF, 0x80};
  s.f_uint32 = 4000000000u;
  s.f_enum = Colour::NEGATIVE;
  s.f_sfixed32 = -5;
  s.f_sfixed64 = -6;
  s.f_sint32 = -7;
  // Zigzag maps the smallest int64 to 2^64 - 1, the largest varint there is, in ten bytes.
  s.f_sint64 = std::numeric_limits<std::int64_t>::min();
  s.f_inner.emplace().a = 9;
  s.default_ = 11;
  s.far_field = 12;
  return s;
}

// Zeros, false, an empty string, empty bytes and an empty record are among the elements: a list
// element is written even at its default value, and dropping one would shorten the list.
Repeats full_repeats() {
  Repeats r;
  r.r_double = {0.0, -0.0, 1.5};
  r.r_float = {0.0f, 2.5f};
  r.r_int64 = {-1, 0, 1};
  r.r_uint64 = {0, ~0ull};
  r.r_int32 = {-1, 300};
  r.r_fixed64 = {1, 2};
  r.r_fixed32 = {3};
  r.r_bool = {true, false, true};
  r.r_string = {"", "x"};
  r.r_bytes = {{}, {1, 2}};
  r.r_uint32 = {0, 128};
  r.r_enum = {Colour::RED, Colour::COLOUR_NONE, Colour::NEGATIVE};
  r.r_sfixed32 = {-1};
  r.r_sfixed64 = {-2};
  r.r_sint32 = {-3, 3};
  r.r_sint64 = {-4};
  r.r_inner.emplace_back();
  r.r_inner.emplace_back().b = "inner";
  return r;
}

// Serializes and parses into a fresh record. The check is an EXPECT because gtest's ASSERT macros
// return without a value and cannot be used here; after a failed parse the caller still gets
// whatever was read, and its own comparison runs too.
template <class T>
T reparsed(const T& m) {
  T out;
  EXPECT_TRUE(out.parse(m.serialize())) << m.debug_string();
  return out;
}

TEST(FixtureKinds, EveryKindRoundTrips) {
  const Scalars s = full_scalars();
  EXPECT_EQ(reparsed(s), s);
  const Repeats r = full_repeats();
  EXPECT_EQ(reparsed(r), r);
  EXPECT_TRUE(reparsed(r).equals(r));
  // equals() accepts a record of another type and must answer false for it, not compare fields.
  EXPECT_FALSE(reparsed(r).equals(s));

  Holder h;
  h.leaf.emplace().v = 3;
  h.kind = Holder::Kind::KIND_ONE;
  // Two elements without any field set: each is only a tag and a zero length, and both must still
  // be there after reading.
  h.leaves.resize(2);
  EXPECT_EQ(reparsed(h), h);
  EXPECT_EQ(Empty{}.serialize().size(), 0u);
}

TEST(FixtureKinds, ComputedSizeMatchesTheWrittenBytes) {
  const Scalars s = full_scalars();
  const Repeats r = full_repeats();
  EXPECT_EQ(s.compute_size(), s.serialize().size());
  // compute_size() has already run above, so the cached value is filled whichever argument of this
  // macro is evaluated first.
  EXPECT_EQ(s.cached_size(), s.serialize().size());
  EXPECT_EQ(r.compute_size(), r.serialize().size());
}

TEST(FixtureKinds, ListSizesCountEveryVarintByte) {
  // Each varint byte carries seven bits: 127 fits in one byte and 128 needs two. Nine bytes hold
  // 63 bits, so 2^63 is the first value that takes ten.
  const struct {
    std::uint64_t value;
    std::size_t bytes;
  } sizes[] = {{0, 1},           {127, 1},           {128, 2},          {16383, 2},
               {16384, 3},       {(1u << 21) - 1, 3}, {1u << 21, 4},     {1u << 28, 5},
               {1ull << 35, 6},  {(1ull << 63) - 1, 9}, {1ull << 63, 10}, {~0ull, 10}};
  for (const auto& c : sizes) EXPECT_EQ(varint_size(c.value), c.bytes) << c.value;

  // Values on both sides of every 7-bit step, in lists of every length up to
  // a few blocks of four, and the record sizes that use the list sums.
  const std::uint32_t edges[] = {0,       1,         127,        128,        16383,      16384, (1u << 21) - 1,
                                 1u << 21, (1u << 28) - 1, 1u << 28, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
  std::vector<std::uint32_t> u;
  std::vector<std::int32_t> s;
  for (int i = 0; i < 3; ++i) {
    // Thirteen edges repeated three times give 39 unsigned values, and 78 signed ones because each
    // edge is also added negated.
    for (std::uint32_t e : edges) {
      u.push_back(e);
      s.push_back(static_cast<std::int32_t>(e));
      // The mask clears the top bit first, so the negation cannot overflow: 0x80000000 becomes 0
      // and 0xFFFFFFFF becomes -2147483647.
      s.push_back(-static_cast<std::int32_t>(e & 0x7FFFFFFF));
    }
  }
  // Each prefix length is tried, zero included, so both whole blocks and every possible remainder
  // after them are summed.
  for (std::size_t n = 0; n <= u.size(); ++n) {
    std::size_t expected = 0;
    for (std::size_t i = 0; i < n; ++i) expected += varint_size(u[i]);
    EXPECT_EQ(varint_size_sum(u.data(), n), expected) << "uint32, length " << n;
  }
  for (std::size_t n = 0; n <= s.size(); ++n) {
    std::size_t expected = 0;
    // The signed overload has to count the sign-extended form, in which a negative element costs
    // ten bytes.
    for (std::size_t i = 0; i < n; ++i) expected += varint_size(int32_to_varint(s[i]));
    EXPECT_EQ(varint_size_sum(s.data(), n), expected) << "int32, length " << n;
  }
  Repeats r;
  r.r_uint32 = u;
  r.r_int32 = s;
  EXPECT_EQ(r.compute_size(), r.serialize().size());
  EXPECT_EQ(reparsed(r), r);
}

TEST(FixtureKinds, LengthDelimitedRunsAreCountedUpToTheirEnd) {
  // Counting starts at the first value's length prefix, after its tag.
  const struct {
    const char* what;
    const char* bytes;
    std::uint32_t tag;
    std::size_t count;
  } cases[] = {
      {"one value", "01 61", 0x4A, 1},
      {"three values, one empty", "01 61 4A 00 4A 02 62 63", 0x4A, 3},
      {"another field after two", "01 61 4A 01 62 48 01", 0x4A, 2},
      {"last value cut short", "01 61 4A 05 62", 0x4A, 1},
      {"tag at the very end", "01 61 4A", 0x4A, 1},
      {"two-byte tag", "00 9A 01 01 08 9A 01 00", 0x9A, 3},
      {"half a two-byte tag at the end", "00 9A", 0x9A, 1},
      {"first value cut short", "05 61", 0x4A, 0},
  };
  for (const auto& c : cases) {
    const Bytes b = hex(c.bytes);
    EXPECT_EQ(count_length_delimited_run(b.data(), b.data() + b.size(), c.tag), c.count) << c.what;
  }
}

TEST(FixtureKinds, RawCopiesOfEveryShortLengthStayInPlace) {
  // Lengths on both sides of the short-copy steps; the bytes around the
  // destination keep their guard value.
  Bytes source(40);
  // The values 1 to 40 are distinct and differ from the guard 0xEE, so a shifted, missing or
  // surplus byte changes the comparison below.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i + 1);
  for (std::size_t n = 0; n <= 40; ++n) {
    // Four guard bytes lie on each side of the destination. A copy that rounds its length up to a
    // wider step would overwrite the ones behind it.
    Bytes out(n + 8, 0xEE);
    std::uint8_t* end = put_raw(out.data() + 4, source.data(), n);
    EXPECT_EQ(end, out.data() + 4 + n) << n;
    Bytes expected(n + 8, 0xEE);
    std::copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(n), expected.begin() + 4);
    EXPECT_EQ(out, expected) << n;
  }
}

TEST(FixtureKinds, GoldenEncodings) {
  // Each record sets one field, so its bytes are exactly one tag and value, or one pair per list
  // element. Field 2000 with wire type 0 has the tag 16000, which as a varint is 80 7D.
  Scalars two_byte_tag;
  two_byte_tag.far_field = 1;
  Scalars negative_enum;
  // This enum number is -3; like a negative int32 it is written sign-extended, hence the FD and
  // the ten bytes.
  negative_enum.f_enum = Colour::NEGATIVE;
  Scalars zigzag;
  // Zigzag turns 0, -1, 1, -2 into 0, 1, 2, 3, so -2 is written as the single byte 03.
  zigzag.f_sint32 = -2;
  Repeats bools;
  bools.r_bool = {true, false};
  Repeats enums;
  enums.r_enum = {Colour::GREEN, Colour::COLOUR_NONE};
  Repeats fixed;
  fixed.r_fixed32 = {1, 2};
  Repeats mixed;
  // One-byte values surround a two-byte one (200) and a ten-byte one (-1), so a writer that
  // handles several small values together must leave that path and return to it without losing the
  // order.
  mixed.r_int32 = {1, 2, 3, 4, 5, 200, 6, 7, 8, -1, 9, 10, 11, 12, 13};

  const struct {
    const char* what;
    Bytes body;
    const char* expected;
  } cases[] = {
      {"field 2000 takes a two-byte tag", two_byte_tag.serialize(), "80 7D 01"},
      {"negative enum number in ten bytes", negative_enum.serialize(), "70 FD FF FF FF FF FF FF FF FF 01"},
      {"sint32 zigzag", zigzag.serialize(), "88 01 03"},
      {"repeated bool unpacked, false included", bools.serialize(), "40 01 40 00"},
      {"repeated enum unpacked, zero included", enums.serialize(), "70 02 70 00"},
      {"repeated fixed32 unpacked", fixed.serialize(), "3D 01 00 00 00 3D 02 00 00 00"},
      {"repeated int32 of small and larger values",
       mixed.serialize(),
       "28 01 28 02 28 03 28 04 28 05 28 C8 01 28 06 28 07 28 08 "
       "28 FF FF FF FF FF FF FF FF FF 01 28 09 28 0A 28 0B 28 0C 28 0D"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_hex(c.body), c.expected) << c.what;
}

// The writer emits lists unpacked, but the reader must also take the packed form, where the same
// field number comes with wire type 2: r_fixed32 is 3D per element unpacked and 3A for a whole
// run.
TEST(FixtureKinds, PackedRunsOfEveryNumericKindRead) {
  Repeats r;
  // r_fixed32 packed [1, 2]; r_sint32 packed [-1, 1]; r_double packed [1.0]; r_enum packed [1, 7, 2]
  ASSERT_TRUE(r.parse(hex("3A 08 01 00 00 00 02 00 00 00"
                          "8A 01 02 01 02"
                          "0A 08 00 00 00 00 00 00 F0 3F"
                          "72 03 01 07 02")));
  EXPECT_EQ(r.r_fixed32, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(r.r_sint32, (std::vector<std::int32_t>{-1, 1}));
  EXPECT_EQ(r.r_double, (std::vector<double>{1.0}));
  // 7 is not a Colour: it stays out of the list and is kept as an unknown varint.
  EXPECT_EQ(r.r_enum, (std::vector<Colour>{Colour::RED, Colour::GREEN}));
  // An ASSERT, because the next two checks index the first unknown field.
  ASSERT_EQ(r.unknown_fields().fields().size(), 1u);
  EXPECT_EQ(r.unknown_fields().fields()[0].number, 14u);
  EXPECT_EQ(r.unknown_fields().fields()[0].value, 7u);
}

// A bool is a 32-bit kind: read from a varint it takes the low 32 bits, as a
// single field, an unpacked element and a packed element alike.
TEST(FixtureKinds, BoolsReadTheLow32BitsOfTheirVarint) {
  const struct {
    const char* varint;
    bool expected;
  } cases[] = {
      {"01", true},
      {"00", false},
      {"80 80 80 80 10", false},                 // 2^32
      {"81 80 80 80 10", true},                  // 2^32 + 1
      {"80 80 80 80 80 80 80 80 80 01", false},  // 2^63
      {"FF FF FF FF 0F", true},                  // 2^32 - 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.varint);
    const Bytes value = hex(c.varint);
    // Field 8 is the bool in both Scalars and Repeats, so the same bytes serve as a single field
    // and as an unpacked element.
    Bytes single = hex("40");
    single.insert(single.end(), value.begin(), value.end());
    Scalars s;
    ASSERT_TRUE(s.parse(single));
    EXPECT_EQ(s.f_bool, c.expected);

    Repeats unpacked;
    ASSERT_TRUE(unpacked.parse(single));
    EXPECT_EQ(unpacked.r_bool, std::vector<bool>{c.expected});

    Bytes packed = hex("42");
    // The length covers the value and the extra 01 appended below. That second element reads as
    // true only if the reader consumed exactly the bytes of the first varint, including those
    // above bit 31.
    packed.push_back(static_cast<std::uint8_t>(value.size() + 1));
    packed.insert(packed.end(), value.begin(), value.end());
    packed.push_back(0x01);
    Repeats run;
    ASSERT_TRUE(run.parse(packed));
    EXPECT_EQ(run.r_bool, (std::vector<bool>{c.expected, true}));
  }
}

TEST(FixtureKinds, ValuesEndingAtTheEndOfABodyOrNestedRecord) {
  // Ten-byte varints exactly at the end of the body and of a nested record;
  // runs of one repeated field read back to back up to the end, with one- and
  // two-byte tags, interrupted by another field and with a tag in a longer form.
  Scalars s;
  ASSERT_TRUE(s.parse(hex("20 FF FF FF FF FF FF FF FF FF 01")));
  EXPECT_EQ(s.f_uint64, std::numeric_limits<std::uint64_t>::max());
  // The nested length is 0B, eleven bytes: one tag and a ten-byte varint. The field after it shows
  // that reading resumes in the outer record at the right byte.
  ASSERT_TRUE(s.parse(hex("9A 01 0B 08 FF FF FF FF FF FF FF FF FF 01 18 01")));
  ASSERT_TRUE(s.f_inner.has_value());
  EXPECT_EQ(s.f_inner->a, -1);
  EXPECT_EQ(s.f_int64, 1);

  // The tag 28 can also be spelled A8 00, a varint padded with a zero group. A reader that looks
  // for the next element by comparing raw tag bytes misses that form and has to fall back to
  // decoding the tag, still appending to the same list.
  const struct {
    const char* what;
    const char* body;
    std::vector<std::int32_t> r_int32;
    std::vector<std::int64_t> r_sint64;
    std::vector<std::uint32_t> r_uint32;
  } runs[] = {
      {"one-byte tag up to the end", "28 01 28 02 28 03", {1, 2, 3}, {}, {}},
      {"two-byte tag up to the end", "90 01 02 90 01 04", {}, {1, 2}, {}},
      {"interrupted by another field", "28 01 68 05 28 02", {1, 2}, {}, {5}},
      {"same tag in a two-byte form", "28 01 A8 00 02", {1, 2}, {}, {}},
  };
  for (const auto& c : runs) {
    Repeats r;
    ASSERT_TRUE(r.parse(hex(c.body))) << c.what;
    EXPECT_EQ(r.r_int32, c.r_int32) << c.what;
    EXPECT_EQ(r.r_sint64, c.r_sint64) << c.what;
    EXPECT_EQ(r.r_uint32, c.r_uint32) << c.what;
  }

  // The limit that counts is that of the innermost record or run. In the first case the nested
  // record has two bytes, 08 80, and although the rest of the varint follows in the outer body, it
  // must not be borrowed.
  const struct {
    const char* what;
    const char* body;
  } cut[] = {
      {"varint running on past a nested record's end", "9A 01 02 08 80 80 80 80 80 80 80 80 80 01"},
      {"ten-byte varint cut by a nested record's end", "9A 01 0A 08 FF FF FF FF FF FF FF FF FF 01"},
      {"repeated tag with no value at the end", "28 01 28"},
      {"half a two-byte repeated tag at the end", "90 01 02 90"},
      {"packed run ending inside a varint", "2A 02 01 80 01"},
  };
  for (const auto& c : cut) {
    Repeats r;  // field 19 holds Inner records here too
    EXPECT_FALSE(r.parse(hex(c.body))) << c.what;
  }
}

TEST(FixtureKinds, LongUnpackedRunsReadWhole) {
  // Runs longer than the reader's block of 64 elements, of several element
  // kinds, one run after another and a second run of the first field after them.
  Repeats r;
  // 150 elements make two full blocks of 64 and a remainder of 22.
  for (int i = 0; i < 150; ++i) {
    // Every third element is zero or negative, so one-byte, ten-byte and mid-sized varints
    // alternate within a block.
    r.r_int32.push_back(i % 3 == 0 ? -i : i * 1000);
    r.r_float.push_back(static_cast<float>(i) * 0.5f);
    r.r_bool.push_back(i % 2 == 0);
    r.r_sint64.push_back(-static_cast<std::int64_t>(i) << 40);
  }
  Bytes body = r.serialize();
  Repeats more;
  more.r_int32 = {7, 8};
  const Bytes tail = more.serialize();
  // Two bodies joined end to end read as one record whose lists are appended, so 7 and 8 must
  // follow the first 150 values, not replace them.
  body.insert(body.end(), tail.begin(), tail.end());

  Repeats read;
  ASSERT_TRUE(read.parse(body));
  Repeats expected = r;
  expected.r_int32.insert(expected.r_int32.end(), {7, 8});
  EXPECT_EQ(read, expected);

  // One-byte values, all of them or with a longer one every few places,
  // unpacked and as one packed run, up to the very end of the body.
  for (const std::uint32_t longer_every : {0u, 11u}) {
    SCOPED_TRACE(longer_every);
    std::vector<std::uint32_t> small;
    for (std::uint32_t i = 0; i < 150; ++i) {
      // With 0 the first condition short-circuits and the modulo by zero is never evaluated. With
      // 11, the elements at 10, 21, 32 and so on take two bytes, for example 310 at index 10.
      small.push_back(longer_every != 0 && i % longer_every == longer_every - 1 ? 300 + i : i % 128);
    }
    Repeats unpacked;
    unpacked.r_uint32 = small;
    Repeats from_unpacked;
    ASSERT_TRUE(from_unpacked.parse(unpacked.serialize()));
    EXPECT_EQ(from_unpacked.r_uint32, small);

    Bytes run;
    for (std::uint32_t v : small) {
      // Five bytes are enough for any 32-bit varint, since 5 * 7 = 35 bits.
      std::uint8_t buf[5];
      // The call fills the buffer and returns its end before insert reads the range.
      run.insert(run.end(), buf, put_varint32(buf, v));
    }
    Bytes packed{0x6A};
    std::uint8_t len[5];
    // The run is 150 bytes long, or 163 with the thirteen longer values, so its length prefix
    // itself takes two bytes.
    packed.insert(packed.end(), len, put_varint(len, run.size()));
    packed.insert(packed.end(), run.begin(), run.end());
    Repeats from_packed;
    ASSERT_TRUE(from_packed.parse(packed));
    EXPECT_EQ(from_packed.r_uint32, small);
    packed.pop_back();  // the run now claims one byte more than the body holds
    EXPECT_FALSE(from_packed.parse(packed));
  }
}

TEST(FixtureKinds, UnknownFieldsAreWrittenBackByKindAfterDeclaredFields) {
  // A field number the record does not declare is kept under whichever wire type it came with, so
  // number 9 appears four times here.
  Inner m;
  // field 9: varint 1, len "a", fixed64, fixed32; field 3: group with a varint inside; then a = 5
  ASSERT_TRUE(m.parse(hex("48 01 4A 01 61 49 01 00 00 00 00 00 00 00 4D 02 00 00 00"
                          "1B 08 01 1C 08 05")));
  EXPECT_EQ(m.a, 5);
  // The group is skipped and not kept.
  EXPECT_EQ(m.unknown_fields().fields().size(), 4u);
  // Written back, unknown fields are grouped by kind: fixed32, fixed64, varint, then
  // length-delimited. That differs from the order they arrived in, so reading and writing such a
  // record need not reproduce its bytes.
  EXPECT_EQ(to_hex(m.serialize()),
            "08 05 4D 02 00 00 00 49 01 00 00 00 00 00 00 00 48 01 4A 01 61");
  EXPECT_EQ(m.debug_string(), "a: 5\n9: 1\n9: \"a\"\n9: 0x0000000000000001\n9: 0x00000002\n");
}

TEST(FixtureKinds, UnreadableBodies) {
  // A declared field with the wrong wire type fails the whole parse; it is not demoted to an
  // unknown field. A group is skipped only if it closes under its own number and holds no other
  // group, so the balanced 5B 63 64 5C fails as well. ED A0 80 would decode to U+D800 and F4 90 80
  // 80 to U+110000.
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"field number 0", "00 00"},
      {"wire type 6", "0E"},
      {"wire type 7", "0F"},
      {"varint over ten bytes", "20 80 80 80 80 80 80 80 80 80 80 01"},
      {"tag over ten bytes", "80 80 80 80 80 80 80 80 80 80 01"},
      {"truncated varint", "20 FF"},
      {"truncated fixed64", "31 01 02 03"},
      {"truncated fixed32", "3D 01 02"},
      {"truncated length", "4A 05 61"},
      {"length prefix cut", "4A"},
      {"declared varint field as fixed32", "25 00 00 00 00"},
      {"declared record field as a varint", "98 01 00"},
      {"lone end-group", "5C"},
      {"group never closed", "5B 08 01"},
      {"group inside a group", "5B 63 64 5C"},
      {"group closed under another number", "5B 64"},
      {"surrogate in a string", "4A 03 ED A0 80"},
      {"code point above U+10FFFF", "4A 04 F4 90 80 80"},
      {"lone continuation byte", "4A 01 80"},
      {"truncated multi-byte character", "4A 02 E2 9C"},
      {"bad nested record", "9A 01 02 08 80"},
  };
  for (const auto& c : cases) {
    Scalars m;
    EXPECT_FALSE(m.parse(hex(c.body))) << c.what;
  }
  // In "2A 01 80 28 01" the run is the single byte 80. The 28 after it is the next tag and must
  // not be taken as the varint's second byte.
  const struct {
    const char* what;
    const char* body;
  } repeat_cases[] = {
      {"packed fixed32 run not a multiple of four", "3A 03 01 00 00"},
      {"packed run past the body", "2A 05 01"},
      {"packed varint cut inside the run", "2A 01 80 28 01"},
      {"repeated string as a varint", "48 01"},
  };
  for (const auto& c : repeat_cases) {
    Repeats m;
    EXPECT_FALSE(m.parse(hex(c.body))) << c.what;
  }
}

// Builds a chain with the given number of children below the top record. The innermost one has no
// field set but is still present, so it counts as a level.
Bytes nested_nodes(int levels) {
  Node top;
  Node* n = &top;
  for (int i = 0; i < levels; ++i) {
    n->depth = i;
    n = &n->child.emplace();
  }
  return top.serialize();
}

TEST(FixtureKinds, NestingLimitIsAHundredLevels) {
  Node ok;
  // The top record does not count towards the limit: 100 children below it are accepted and 101
  // are not.
  ASSERT_TRUE(ok.parse(nested_nodes(100)));
  int levels = 0;
  for (const Node* n = &ok; n->child; n = &*n->child) ++levels;
  EXPECT_EQ(levels, 100);
  Node too_deep;
  EXPECT_FALSE(too_deep.parse(nested_nodes(101)));

  // A record copied and compared with its nested chain.
  Node copy = ok;
  EXPECT_EQ(copy, ok);
  // The copy must own its whole chain. This changes the grandchild's depth from 2 to 99; if the
  // chain were shared, the original would change too and the two would stay equal.
  copy.child->child->depth = 99;
  EXPECT_NE(copy, ok);
}

TEST(FixtureKinds, ClearGivesTheDefaultRecord) {
  Scalars s = full_scalars();
  ASSERT_TRUE(s.parse(hex("F8 01 01")));  // unknown field 31 only
  EXPECT_FALSE(s.unknown_fields().empty());
  // Fills the declared fields again, so that clear() has scalars, strings and a nested record to
  // reset.
  s = full_scalars();
  s.clear();
  EXPECT_EQ(s, Scalars{});
  EXPECT_EQ(s.serialize().size(), 0u);
}

TEST(FixtureKinds, TextFormOfKindsAndEscapes) {
  Scalars s;
  s.f_int32 = -1;
  // The quote and the newline get short escapes, and other control characters three octal digits,
  // so 0x01 prints as \001.
  s.f_string = "a\"\n\x01";
  s.f_enum = Colour::RED;
  s.f_double = std::numeric_limits<double>::infinity();
  // The member carries an underscore because its schema name is a C++ keyword; the text form
  // prints the schema name.
  s.default_ = 3;
  EXPECT_EQ(s.debug_string(), "f_double: inf\nf_int32: -1\nf_string: \"a\\\"\\n\\001\"\nf_enum: RED\ndefault: 3\n");
}

}  // namespace fixture_kinds_cases
}  // namespace velmoran::protos::fixture
