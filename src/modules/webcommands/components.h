#pragma once
// The receiving end of the web server's administration posts, put into the
// world at set-up (host mode only: the relay forwards no such posts) and
// taken over by the web command system.
#include "async_runtime/channel.h"
#include "core/gameworld/web_command.h"

namespace velmoran::modules::webcommands {

struct WebCommandChannel {
  async::Receiver<core::web_command::WebCommand> receiver;
};

}  // namespace velmoran::modules::webcommands
