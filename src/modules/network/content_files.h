#pragma once
// The content files every new client receives before anything else.
#include <vector>

#include "modules/network/client_connection.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::network {

// World resource: the nine content files, each compressed once with raw
// DEFLATE, in the order the clients receive them.
struct StartupContentFiles {
  struct File {
    protos::ConfigurationFile_ConfigType type = protos::ConfigurationFile_ConfigType::BUILD;
    Bytes data;
  };
  std::vector<File> files;
};

}  // namespace velmoran::modules::network
