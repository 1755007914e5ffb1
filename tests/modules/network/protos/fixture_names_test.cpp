// Records whose field names are the names the generated code uses for itself
// (locals such as n, p, end, tag and size, method names, a type name): every
// field is counted, written and read as itself.
#include <gtest/gtest.h>

#include "fixture_protos/fixture_names.msg.h"
#include "hex.h"

namespace velmoran::protos::fixture {
namespace fixture_names_cases {

using test::hex;
using test::to_hex;

// The numbers count up from field to field, so two fields that get mixed up cannot compare equal
// by chance.
LocalNames full_local_names() {
  LocalNames m;
  m.n = 1;
  m.p = 2;
  m.end = 3;
  m.tag = 4;
  m.size = 5;
  m.raw = -6;
  m.number = 7;
  // A two-byte varint between two one-byte ones makes the list's size differ from its element
  // count.
  m.block = {8, 300, 9};
  m.block_n = {-10, 11};
  m.run_end = "twelve";
  m.w = {13, 14};
  m.e = {"fifteen", ""};
  m.e_end = true;
  m.v0 = 16.5f;
  m.s = 17.25;
  m.depth_left = 18;
  m.o.emplace().n = 19;
  m.other.emplace_back().p = 20;
  m.out = NameKind::NAME_KIND_ONE;
  m.r = {NameKind::NAME_KIND_ONE, NameKind::NAME_KIND_ZERO};
  m.v = -21;
  m.v1 = 22;
  m.v2 = {23.5f};
  m.v3 = {true, false};
  // MessageType is also an enum in the enclosing namespace, which this member hides inside the
  // record.
  m.MessageType = 24;
  return m;
}

TEST(FixtureNames, FieldsNamedLikeGeneratedLocalsRoundTrip) {
  const LocalNames m = full_local_names();
  const Bytes body = m.serialize();
  EXPECT_EQ(body.size(), m.compute_size());
  LocalNames back;
  ASSERT_TRUE(back.parse(body)) << to_hex(body);
  EXPECT_EQ(back, m) << back.debug_string();

  // Field by field, each name stands for its own field.
  const struct {
    const char* what;
    LocalNames record;
    const char* expected;
  } cases[] = {
      {"n", [] { LocalNames x; x.n = 1; return x; }(), "08 01"},
      {"p", [] { LocalNames x; x.p = 1; return x; }(), "10 01"},
      {"end", [] { LocalNames x; x.end = 1; return x; }(), "18 01"},
      {"tag", [] { LocalNames x; x.tag = 1; return x; }(), "20 01"},
      {"size", [] { LocalNames x; x.size = 1; return x; }(), "28 01"},
      {"block", [] { LocalNames x; x.block = {1, 2}; return x; }(), "40 01 40 02"},
      {"run_end", [] { LocalNames x; x.run_end = "a"; return x; }(), "52 01 61"},
      {"e", [] { LocalNames x; x.e = {"a"}; return x; }(), "62 01 61"},
      {"o", [] { LocalNames x; x.o.emplace().n = 1; return x; }(), "8A 01 02 08 01"},
      {"MessageType", [] { LocalNames x; x.MessageType = 1; return x; }(), "C8 01 01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(to_hex(c.record.serialize()), c.expected);
    LocalNames read;
    ASSERT_TRUE(read.parse(hex(c.expected)));
    EXPECT_EQ(read, c.record);
  }
}

TEST(FixtureNames, FieldsNamedLikeMethodsKeepTheirNumbers) {
  MethodNames m;
  // The underscore keeps the member apart from the method clear(); the wire form and the text form
  // are unaffected by it.
  m.clear_ = 1;
  m.descriptor_ = "d";
  m.n = {2, 3};
  m.p = 4;
  EXPECT_EQ(to_hex(m.serialize()), "08 01 12 01 64 18 02 18 03 20 04");
  MethodNames back;
  ASSERT_TRUE(back.parse(m.serialize()));
  EXPECT_EQ(back, m);
  EXPECT_EQ(back.debug_string(), "clear: 1\ndescriptor: \"d\"\nn: 2\nn: 3\np: 4\n");
  // This calls the method, which must also reset the field of the same schema name.
  back.clear();
  EXPECT_EQ(back, MethodNames{});
  // The descriptor lists the schema name, without the underscore.
  EXPECT_EQ(back.descriptor().fields[0].name, "clear");
}

}  // namespace fixture_names_cases
}  // namespace velmoran::protos::fixture
