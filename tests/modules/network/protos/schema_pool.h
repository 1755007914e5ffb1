// Test helper: the descriptor set that protoc makes from proto/*.proto at
// build time, loaded into a descriptor pool of its own (the schema's wrapper
// file declares the same full names as the library's built-in wrappers, so it
// must not meet them), and its message types in type-number order.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmoran::test {

class SchemaPool {
 public:
  static const SchemaPool& get() {
    static const SchemaPool pool;
    return pool;
  }

  const google::protobuf::FileDescriptorSet& set() const { return set_; }
  const google::protobuf::DescriptorPool& pool() const { return pool_; }

  // Schema files in numbering order: alphabetical by file name.
  std::vector<const google::protobuf::FileDescriptor*> files_in_order() const {
    std::vector<std::string> names;
    for (const auto& file : set_.file()) names.push_back(file.name());
    std::sort(names.begin(), names.end());
    std::vector<const google::protobuf::FileDescriptor*> files;
    for (const auto& name : names) files.push_back(pool_.FindFileByName(name));
    return files;
  }

  // Every message type in type-number order: files alphabetically, messages in
  // declaration order, a nested message right after its parent.
  std::vector<const google::protobuf::Descriptor*> messages_in_order() const {
    std::vector<const google::protobuf::Descriptor*> out;
    for (const auto* file : files_in_order()) {
      for (int i = 0; i < file->message_type_count(); ++i) collect(file->message_type(i), out);
    }
    return out;
  }

  // The name within its file: "ReplicateAdd.Message", "DoubleValue".
  static std::string name_in_file(const google::protobuf::Descriptor* message) {
    const std::string& package = message->file()->package();
    return package.empty() ? message->full_name() : message->full_name().substr(package.size() + 1);
  }

  // The type-number name: nested names joined by '_'.
  static std::string type_number_name(const google::protobuf::Descriptor* message) {
    std::string name = name_in_file(message);
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
  }

 private:
  SchemaPool() {
    std::ifstream in(VELMORAN_SCHEMA_DESCRIPTOR_SET, std::ios::binary);
    if (!in) throw std::runtime_error("missing descriptor set " VELMORAN_SCHEMA_DESCRIPTOR_SET);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!set_.ParseFromString(bytes.str())) throw std::runtime_error("unreadable descriptor set");
    for (const auto& file : set_.file()) {
      if (pool_.BuildFile(file) == nullptr) throw std::runtime_error("cannot build " + file.name());
    }
  }

  static void collect(const google::protobuf::Descriptor* message,
                      std::vector<const google::protobuf::Descriptor*>& out) {
    out.push_back(message);
    for (int i = 0; i < message->nested_type_count(); ++i) collect(message->nested_type(i), out);
  }

  google::protobuf::FileDescriptorSet set_;
  google::protobuf::DescriptorPool pool_;
};

}  // namespace velmoran::test
