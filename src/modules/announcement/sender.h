#pragma once
// The announcement thread: posts each record that `AnnouncementSystem` hands
// over, signed, to the server list and, when the mirror address differs, once
// more without the signature and without the secret to the mirror.
#include <string>
#include <string_view>

#include "async_runtime/channel.h"
#include "modules/announcement/announcement_data.h"

namespace velmoran::modules::announcement {

inline constexpr std::string_view kLogTarget = "velmoran::modules::announcement";

// Every request as a whole (connecting, sending, waiting for the reply).
inline constexpr long kAnnouncementTimeoutMs = 30'000;

// The body of the "announcement" thread. Takes the records in the order they
// were sent, one at a time: a POST of `announcement_body` with "X-SIGNATURE"
// to `url`, then, unless `url_mirror` equals `url` byte for byte, a POST of
// `announcement_mirror_body` without the header to `url_mirror`. Replies are
// discarded whatever their status; a failed request logs
// "[ANNOUNCEMENT] Error while posting announcement: " (or "... announcement
// mirror: ") with the client's error, and nothing is retried. Returns only
// when the HTTP client cannot be made or the channel has closed, both reported
// as a failure of the thread.
// Initialises the HTTP client library and installs the exit handler that
// keeps the thread's requests out of the process's exit; once per process,
// on the thread that starts the announcement thread, before it starts.
void prepare_announcement_client();

void announcement_loop(async::Receiver<AnnouncementData> records, std::string url, std::string url_mirror,
                       AnnouncementSignatureKey key);

}  // namespace velmoran::modules::announcement
