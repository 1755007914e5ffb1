#pragma once
// The administration posts (/request_reboot, /set_status, /cmd) and the
// authentication service's callbacks (/auth, /repeat_auth, /kick). Each reads
// its form, hands one message to the game over a channel of the web state
// and answers 200 with an empty body; the secret every form carries is
// checked by the system that acts on the message, never here.
#include "sharedio/http.h"

namespace velmoran::web_server {

void request_reboot_handler(sharedio::HttpRequest request, sharedio::Respond respond);
void set_status_handler(sharedio::HttpRequest request, sharedio::Respond respond);
void cmd_handler(sharedio::HttpRequest request, sharedio::Respond respond);
void auth_post_handler(sharedio::HttpRequest request, sharedio::Respond respond);
void repeat_auth_handler(sharedio::HttpRequest request, sharedio::Respond respond);
void kick_handler(sharedio::HttpRequest request, sharedio::Respond respond);

}  // namespace velmoran::web_server
