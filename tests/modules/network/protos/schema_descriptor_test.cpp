// Checks the schema files as protoc reads them: the message type numbering
// 0-224, every message's fields in declaration order, the enums, and the shape
// of each file (package, imports, no options, serialized descriptor size).
// The descriptor set is produced by protoc at build time from proto/*.proto.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "modules/network/protos/schema_catalogue.h"
#include "modules/network/protos/schema_pool.h"

namespace schema_descriptor_cases {

namespace pb = google::protobuf;
using velmoran::test::kSchemaCatalogue;
using velmoran::test::SchemaPool;

class SchemaDescriptors : public ::testing::Test {
 protected:
  static std::vector<const pb::FileDescriptor*> files_in_order() { return SchemaPool::get().files_in_order(); }
  static std::vector<const pb::Descriptor*> messages_in_order() { return SchemaPool::get().messages_in_order(); }
  static std::string type_number_name(const pb::Descriptor* m) { return SchemaPool::type_number_name(m); }
  static const pb::FileDescriptorSet& emitted() { return SchemaPool::get().set(); }

  static std::string field_type(const pb::FieldDescriptor* field) {
    if (field->type() == pb::FieldDescriptor::TYPE_MESSAGE) {
      const auto* type = field->message_type();
      return type->file()->package() == "google.protobuf" ? type->name() : type->full_name();
    }
    if (field->type() == pb::FieldDescriptor::TYPE_ENUM) return field->enum_type()->full_name();
    return pb::FieldDescriptor::TypeName(field->type());
  }

  static std::string signature(const pb::Descriptor* message) {
    if (message->field_count() == 0) return "No fields";
    std::string out;
    for (int i = 0; i < message->field_count(); ++i) {
      const auto* field = message->field(i);
      if (i > 0) out += "; ";
      out += std::to_string(field->number()) + " " + field->name() + " ";
      if (field->is_repeated()) out += "repeated ";
      out += field_type(field);
    }
    return out;
  }
};

TEST_F(SchemaDescriptors, EveryTypeNumberNamesItsMessage) {
  const auto messages = messages_in_order();
  ASSERT_EQ(messages.size(), kSchemaCatalogue.size());
  for (const auto& entry : kSchemaCatalogue) {
    EXPECT_EQ(type_number_name(messages[entry.id]), entry.name) << "type number " << entry.id;
  }
}

TEST_F(SchemaDescriptors, BoundaryTypeNumbers) {
  struct Case {
    int id;
    const char* name;
  };
  const Case cases[] = {
      {0, "SetAnalyticsData"},      {14, "PaystationToken"},        {19, "BadgeComponentRepl"},
      {20, "Int32Array"},           {61, "VisibilityComponentRepl"}, {77, "DumbOffsetMessage"},
      {79, "PackedMessage"},        {80, "ReplicateAdd"},           {81, "ReplicateAdd_Message"},
      {82, "ReplicateUpdate"},      {83, "ReplicateUpdate_Message"}, {84, "ReplicateRemove"},
      {90, "Ping"},                 {149, "TakeQuestReward"},       {152, "RelayStarted"},
      {215, "RPCOpenTrade"},        {216, "DoubleValue"},           {224, "BytesValue"},
  };
  const auto messages = messages_in_order();
  ASSERT_EQ(messages.size(), 225u);
  for (const auto& c : cases) {
    EXPECT_EQ(type_number_name(messages[c.id]), c.name) << "type number " << c.id;
  }
  // The two nested messages keep their dotted path in the schema.
  EXPECT_EQ(messages[81]->full_name(), "ReplicateAdd.Message");
  EXPECT_EQ(messages[83]->full_name(), "ReplicateUpdate.Message");
  EXPECT_EQ(messages[216]->full_name(), "google.protobuf.DoubleValue");
}

TEST_F(SchemaDescriptors, EveryMessageDeclaresItsFieldsInOrder) {
  const auto messages = messages_in_order();
  ASSERT_EQ(messages.size(), kSchemaCatalogue.size());
  for (const auto& entry : kSchemaCatalogue) {
    EXPECT_EQ(signature(messages[entry.id]), entry.fields)
        << "type number " << entry.id << " " << entry.name;
  }
}

TEST_F(SchemaDescriptors, EnumsAndTheirValues) {
  const std::map<std::string, std::vector<std::pair<std::string, int>>> expected{
      {"ConfigurationFile.ConfigType",
       {{"BUILD", 0}, {"CRAFT", 1}, {"ITEMS", 2}, {"UNLOCKED", 3}, {"SHOP", 4}, {"SKIN", 5},
        {"LOCALKIT", 6}, {"WEAPON_SKIN", 7}, {"ENTITIES", 8}}},
      {"MapDataPatch.PatchType", {{"ADDED", 0}, {"UPDATED", 1}, {"REMOVED", 2}}},
      {"BountyReport.ReportType", {{"START", 0}, {"FINISH", 1}, {"ABORT", 2}}},
  };
  std::map<std::string, std::vector<std::pair<std::string, int>>> found;
  for (const auto* message : messages_in_order()) {
    for (int i = 0; i < message->enum_type_count(); ++i) {
      const auto* e = message->enum_type(i);
      EXPECT_EQ(e->file()->name(), "main.proto") << e->full_name();
      auto& values = found[e->full_name()];
      for (int v = 0; v < e->value_count(); ++v) values.emplace_back(e->value(v)->name(), e->value(v)->number());
    }
  }
  for (const auto* file : files_in_order()) EXPECT_EQ(file->enum_type_count(), 0) << file->name();
  EXPECT_EQ(found, expected);
}

TEST_F(SchemaDescriptors, FileLayout) {
  struct Case {
    const char* file;
    int first;
    int last;
    const char* import;  // "" for none
    size_t serialized_size;
  };
  // Serialized sizes are those of the descriptor as protoc emits it (with JSON
  // names, without source info); they pin every name, number and type byte.
  const Case cases[] = {
      {"auth.proto", 0, 14, "", 1202},
      {"build.proto", 15, 16, "", 275},
      {"craft.proto", 17, 18, "", 186},
      {"custom_replication.proto", 19, 19, "wrappers.proto", 96},
      {"generated.proto", 20, 61, "wrappers.proto", 6013},
      {"inventory.proto", 62, 76, "", 898},
      {"main.proto", 77, 149, "", 5079},
      {"pubsub.proto", 150, 151, "", 173},
      {"relay.proto", 152, 159, "", 458},
      {"repair.proto", 160, 161, "", 169},
      {"rpc.proto", 162, 185, "", 1346},
      {"shop.proto", 186, 187, "", 183},
      {"team.proto", 188, 210, "wrappers.proto", 1624},
      {"trade.proto", 211, 215, "", 344},
      {"wrappers.proto", 216, 224, "", 0},
  };
  const auto files = files_in_order();
  ASSERT_EQ(files.size(), std::size(cases));
  const auto messages = messages_in_order();
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& c = cases[i];
    const auto* file = files[i];
    SCOPED_TRACE(c.file);
    ASSERT_EQ(file->name(), c.file);
    EXPECT_EQ(messages[c.first]->file(), file);
    EXPECT_EQ(messages[c.last]->file(), file);
    if (c.last + 1 < static_cast<int>(messages.size())) {
      EXPECT_NE(messages[c.last + 1]->file(), file);
    }

    pb::FileDescriptorProto proto;
    file->CopyTo(&proto);
    EXPECT_EQ(proto.syntax(), "proto3");
    EXPECT_FALSE(proto.has_options());
    EXPECT_EQ(proto.service_size(), 0);
    EXPECT_EQ(proto.extension_size(), 0);
    if (std::string(c.import).empty()) {
      EXPECT_EQ(file->dependency_count(), 0);
    } else {
      ASSERT_EQ(file->dependency_count(), 1);
      EXPECT_EQ(file->dependency(0)->name(), c.import);
    }
    if (std::string(c.file) == "wrappers.proto") {
      EXPECT_EQ(file->package(), "google.protobuf");
      continue;
    }
    EXPECT_EQ(file->package(), "");
    for (const auto& as_emitted : emitted().file()) {
      if (as_emitted.name() == c.file) {
        EXPECT_EQ(as_emitted.ByteSizeLong(), c.serialized_size);
      }
    }
  }
}

// No message or field carries options or oneofs: the wire choices (unpacked
// repeated numbers, declaration-order writing) belong to the generated code.
TEST_F(SchemaDescriptors, NoOptionsOrOneofs) {
  for (const auto* message : messages_in_order()) {
    pb::DescriptorProto proto;
    message->CopyTo(&proto);
    EXPECT_FALSE(proto.has_options()) << message->full_name();
    EXPECT_EQ(proto.oneof_decl_size(), 0) << message->full_name();
    for (const auto& field : proto.field()) {
      EXPECT_FALSE(field.has_options()) << message->full_name() << "." << field.name();
      EXPECT_FALSE(field.has_default_value()) << message->full_name() << "." << field.name();
      EXPECT_FALSE(field.proto3_optional()) << message->full_name() << "." << field.name();
    }
  }
}

}  // namespace schema_descriptor_cases
