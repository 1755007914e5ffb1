#pragma once
// protoc plugin that writes plain C++ message records for the server's own
// wire runtime (modules/network/protos/wire.h, message.h).
//
// For every schema file X.proto it writes X.msg.h and X.msg.cpp; for the whole
// set of files handed over in one run it writes message_type.h/.cpp: the
// MessageType numbering (files in name order, messages in declaration order,
// a nested message right after its parent), the names and the factory.
//
// Parameters (comma separated): namespace=a::b (default velmoran::protos),
// include_prefix=path/ (prefix of the generated headers' include paths).
#include <google/protobuf/compiler/code_generator.h>

#include <string>
#include <vector>

namespace velmoran::tools {

class MessageGenerator final : public google::protobuf::compiler::CodeGenerator {
 public:
  bool Generate(const google::protobuf::FileDescriptor* file, const std::string& parameter,
                google::protobuf::compiler::GeneratorContext* context, std::string* error) const override;
  bool GenerateAll(const std::vector<const google::protobuf::FileDescriptor*>& files, const std::string& parameter,
                   google::protobuf::compiler::GeneratorContext* context, std::string* error) const override;
};

}  // namespace velmoran::tools
