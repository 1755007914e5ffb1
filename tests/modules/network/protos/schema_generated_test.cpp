// Checks the generated message records against the schema files as protoc
// reads them: the type numbers and names, each record's field list, and a
// round trip of every message type through the protobuf library as an
// independent encoder and decoder. The fill values come from the library's
// reflection, so every field of every type is exercised without a hand-kept
// list of values.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/network/protos/message.h"
#include "modules/network/protos/message_type.h"
#include "modules/network/protos/schema_catalogue.h"
#include "modules/network/protos/schema_pool.h"

namespace schema_generated_cases {

namespace pb = google::protobuf;
using velmoran::protos::FieldAccess;
using velmoran::protos::MessageType;
using velmoran::test::kSchemaCatalogue;
using velmoran::test::SchemaPool;

MessageType type_of(int id) { return static_cast<MessageType>(id); }

TEST(GeneratedSchema, TypeNumbersAndNames) {
  for (const auto& entry : kSchemaCatalogue) {
    EXPECT_EQ(velmoran::protos::message_type_name(type_of(entry.id)), entry.name) << "type number " << entry.id;
    EXPECT_EQ(velmoran::protos::message_type_from_byte(static_cast<std::uint8_t>(entry.id)), type_of(entry.id));
  }
  EXPECT_EQ(velmoran::protos::kMessageTypeCount, kSchemaCatalogue.size());
  for (int b = 225; b <= 255; ++b) {
    EXPECT_EQ(velmoran::protos::message_type_from_byte(static_cast<std::uint8_t>(b)), MessageType::None) << b;
  }
  EXPECT_EQ(velmoran::protos::message_type_name(MessageType::None), "None");
  EXPECT_EQ(velmoran::protos::new_message(MessageType::None), nullptr);
}

// Each record's own description names the schema message and lists its fields
// in declaration order with the access kind the field's type calls for.
TEST(GeneratedSchema, RecordsDescribeTheirSchemaMessage) {
  const auto messages = SchemaPool::get().messages_in_order();
  ASSERT_EQ(messages.size(), kSchemaCatalogue.size());
  for (int id = 0; id < static_cast<int>(messages.size()); ++id) {
    const pb::Descriptor* schema = messages[id];
    SCOPED_TRACE("type number " + std::to_string(id) + " " + schema->full_name());
    const auto record = velmoran::protos::new_message(type_of(id));
    ASSERT_NE(record, nullptr);
    const auto& described = record->descriptor();
    EXPECT_EQ(described.name, SchemaPool::name_in_file(schema));
    EXPECT_EQ(described.file, schema->file()->name());
    ASSERT_EQ(described.fields.size(), static_cast<std::size_t>(schema->field_count()));
    for (int i = 0; i < schema->field_count(); ++i) {
      const pb::FieldDescriptor* field = schema->field(i);
      const FieldAccess access = field->is_repeated()                                      ? FieldAccess::repeated
                                 : field->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE ? FieldAccess::singular_message
                                                                                            : FieldAccess::plain_value;
      EXPECT_EQ(described.fields[i].name, field->name());
      EXPECT_EQ(described.fields[i].number, static_cast<std::uint32_t>(field->number()));
      EXPECT_EQ(described.fields[i].access, access) << field->name();
    }
  }
}

// --- Round trip ------------------------------------------------------------

enum class Fill {
  rich,          // every field set to a value other than its default
  zero_present,  // scalars default, every message field present but empty,
                 // every repeated field holding one default element
};

void fill_scalar(pb::Message& m, const pb::FieldDescriptor* f, int k, bool zero) {
  const pb::Reflection* r = m.GetReflection();
  const bool rep = f->is_repeated();
  const int n = f->number();
  switch (f->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_INT32: {
      // Negative: a sign-extended ten-byte varint on the wire.
      const std::int32_t v = zero ? 0 : -(1000 + 7 * k + n);
      rep ? r->AddInt32(&m, f, v) : r->SetInt32(&m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_INT64: {
      const std::int64_t v = zero ? 0 : -(std::int64_t{1} << 40) - 7 * k - n;
      rep ? r->AddInt64(&m, f, v) : r->SetInt64(&m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_UINT32: {
      const std::uint32_t v = zero ? 0 : 0xFFFFFF00u + static_cast<std::uint32_t>(7 * k + n);
      rep ? r->AddUInt32(&m, f, v) : r->SetUInt32(&m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_UINT64: {
      const std::uint64_t v = zero ? 0 : 0xFFFFFFFFFFFFFF00ull + static_cast<std::uint64_t>(7 * k + n);
      rep ? r->AddUInt64(&m, f, v) : r->SetUInt64(&m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_FLOAT: {
      const float v = zero ? 0.0f : -1.5f - static_cast<float>(n) + 0.25f * static_cast<float>(k);
      rep ? r->AddFloat(&m, f, v) : r->SetFloat(&m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_DOUBLE: {
      const double v = zero ? 0.0 : 1e300 + n + k;
      rep ? r->AddDouble(&m, f, v) : r->SetDouble(&m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_BOOL:
      rep ? r->AddBool(&m, f, !zero) : r->SetBool(&m, f, !zero);
      break;
    case pb::FieldDescriptor::CPPTYPE_ENUM: {
      const pb::EnumValueDescriptor* v = zero ? f->enum_type()->value(0)
                                              : f->enum_type()->value(f->enum_type()->value_count() - 1);
      rep ? r->AddEnum(&m, f, v) : r->SetEnum(&m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_STRING: {
      std::string v;
      if (!zero && f->type() == pb::FieldDescriptor::TYPE_STRING) {
        v = "\xC3\xBC-" + f->name() + "-" + std::to_string(k);  // multi-byte UTF-8
      } else if (!zero) {
        v = std::string("\x00\xFF\x80", 3) + static_cast<char>(n) + static_cast<char>(k);  // not UTF-8
      }
      rep ? r->AddString(&m, f, v) : r->SetString(&m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_MESSAGE:
      break;
  }
}

void fill(pb::Message& m, Fill how) {
  const pb::Reflection* r = m.GetReflection();
  const pb::Descriptor* d = m.GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) {
    const pb::FieldDescriptor* f = d->field(i);
    const bool message = f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE;
    if (how == Fill::zero_present) {
      if (!message) {
        if (f->is_repeated()) fill_scalar(m, f, 0, true);
      } else if (f->is_repeated()) {
        r->AddMessage(&m, f);
      } else {
        r->MutableMessage(&m, f);
      }
      continue;
    }
    if (!f->is_repeated()) {
      if (message) {
        fill(*r->MutableMessage(&m, f), Fill::rich);
      } else {
        fill_scalar(m, f, 0, false);
      }
    } else if (message) {
      fill(*r->AddMessage(&m, f), Fill::rich);
      r->AddMessage(&m, f);  // an empty element is kept too
    } else {
      // A default element in the middle: every element is written.
      fill_scalar(m, f, 1, false);
      fill_scalar(m, f, 2, true);
      fill_scalar(m, f, 3, false);
    }
  }
}

bool has_unknown_fields(const pb::Message& m) {
  const pb::Reflection* r = m.GetReflection();
  if (!r->GetUnknownFields(m).empty()) return true;
  std::vector<const pb::FieldDescriptor*> fields;
  r->ListFields(m, &fields);
  for (const auto* f : fields) {
    if (f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (f->is_repeated()) {
      for (int i = 0; i < r->FieldSize(m, f); ++i) {
        if (has_unknown_fields(r->GetRepeatedMessage(m, f, i))) return true;
      }
    } else if (has_unknown_fields(r->GetMessage(m, f))) {
      return true;
    }
  }
  return false;
}

int expected_wire_type(const pb::FieldDescriptor* f) {
  switch (f->type()) {
    case pb::FieldDescriptor::TYPE_FLOAT:
      return 5;
    case pb::FieldDescriptor::TYPE_DOUBLE:
      return 1;
    case pb::FieldDescriptor::TYPE_STRING:
    case pb::FieldDescriptor::TYPE_BYTES:
    case pb::FieldDescriptor::TYPE_MESSAGE:
      return 2;
    default:
      return 0;
  }
}

bool read_varint(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& v) {
  v = 0;
  for (int shift = 0; p != end && shift < 70; shift += 7) {
    const std::uint8_t b = *p++;
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) return true;
  }
  return false;
}

// Walks a body that our writer produced and checks the form the clients
// expect: declared fields only, in declaration order (so InputMsg comes out
// 4, 3, 2, 1), every repeated number as its own tagged element (never a packed
// run), nested bodies checked the same way.
::testing::AssertionResult written_in_declaration_order(const pb::Descriptor* d, const std::uint8_t* p,
                                                        const std::uint8_t* end) {
  int last_index = -1;
  while (p != end) {
    std::uint64_t tag;
    if (!read_varint(p, end, tag)) return ::testing::AssertionFailure() << d->full_name() << ": bad tag";
    const int number = static_cast<int>(tag >> 3);
    const int wire = static_cast<int>(tag & 7);
    const pb::FieldDescriptor* f = d->FindFieldByNumber(number);
    if (f == nullptr) return ::testing::AssertionFailure() << d->full_name() << ": undeclared field " << number;
    if (f->index() < last_index) {
      return ::testing::AssertionFailure() << d->full_name() << ": field " << f->name() << " written out of order";
    }
    last_index = f->index();
    if (wire != expected_wire_type(f)) {
      return ::testing::AssertionFailure() << d->full_name() << "." << f->name() << ": wire type " << wire;
    }
    std::uint64_t v;
    switch (wire) {
      case 0:
        if (!read_varint(p, end, v)) return ::testing::AssertionFailure() << d->full_name() << ": bad varint";
        break;
      case 1:
      case 5: {
        const std::size_t n = wire == 1 ? 8 : 4;
        if (static_cast<std::size_t>(end - p) < n) return ::testing::AssertionFailure() << "truncated";
        p += n;
        break;
      }
      default: {
        if (!read_varint(p, end, v) || v > static_cast<std::uint64_t>(end - p)) {
          return ::testing::AssertionFailure() << d->full_name() << ": bad length";
        }
        if (f->type() == pb::FieldDescriptor::TYPE_MESSAGE) {
          auto nested = written_in_declaration_order(f->message_type(), p, p + v);
          if (!nested) return nested;
        }
        p += v;
        break;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Library encoding (packed lists, number order) -> our reader -> our writer ->
// library decoding must give back the same message; our writer's bytes must
// have the client-facing form; reading our own bytes gives an equal record.
void round_trip(int id, const pb::Descriptor* schema, Fill how) {
  SCOPED_TRACE("type number " + std::to_string(id) + " " + schema->full_name() +
               (how == Fill::rich ? " (rich)" : " (zero-present)"));
  pb::DynamicMessageFactory factory(&SchemaPool::get().pool());
  std::unique_ptr<pb::Message> source(factory.GetPrototype(schema)->New());
  fill(*source, how);
  const std::string library_bytes = source->SerializeAsString();

  auto record = velmoran::protos::new_message(type_of(id));
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->parse({reinterpret_cast<const std::uint8_t*>(library_bytes.data()), library_bytes.size()}));
  EXPECT_TRUE(record->unknown_fields().empty()) << record->debug_string();

  const velmoran::protos::Bytes ours = record->serialize();
  EXPECT_EQ(ours.size(), record->cached_size());
  EXPECT_TRUE(written_in_declaration_order(schema, ours.data(), ours.data() + ours.size()));

  std::unique_ptr<pb::Message> back(factory.GetPrototype(schema)->New());
  ASSERT_TRUE(back->ParseFromArray(ours.data(), static_cast<int>(ours.size())));
  EXPECT_FALSE(has_unknown_fields(*back));
  EXPECT_TRUE(pb::util::MessageDifferencer::Equals(*source, *back))
      << "sent:     " << source->ShortDebugString() << "\nreturned: " << back->ShortDebugString();

  auto again = velmoran::protos::new_message(type_of(id));
  ASSERT_TRUE(again->parse(ours));
  EXPECT_TRUE(again->equals(*record)) << again->debug_string() << "\nvs\n" << record->debug_string();
}

TEST(GeneratedSchema, EveryTypeRoundTripsWithEveryFieldSet) {
  const auto messages = SchemaPool::get().messages_in_order();
  ASSERT_EQ(messages.size(), kSchemaCatalogue.size());
  for (int id = 0; id < static_cast<int>(messages.size()); ++id) round_trip(id, messages[id], Fill::rich);
}

// Present-but-empty message and wrapper fields must stay present, and default
// list elements must stay in their lists.
TEST(GeneratedSchema, EveryTypeRoundTripsWithPresentDefaults) {
  const auto messages = SchemaPool::get().messages_in_order();
  ASSERT_EQ(messages.size(), kSchemaCatalogue.size());
  for (int id = 0; id < static_cast<int>(messages.size()); ++id) round_trip(id, messages[id], Fill::zero_present);
}

}  // namespace schema_generated_cases
