#pragma once
// Connection tickets and spawn codes, as the game clients and the ticket
// service produce them. Both checks keep no state and may run on any thread;
// the caller refuses a ticket that was used before.
//
// A ticket is "A-B-H": A and B decimal integers (optional "+", no "-"), H the
// first four lower-case hex digits of MD5 over "<A>-<B>/" + shared secret with
// A and B in canonical decimal. Its time stamp A - B (Unix seconds) must lie
// less than one day from now, either side. Only 16 bits of digest: that is
// what the peers speak, so the check stays as it is.
//
// A spawn code is "X::Y::D" with X equal to Y and D the 32 lower-case hex
// digits of MD5 over secret + "_" + Y + "-" + X + "-" + the integrity request
// text that the server sent to the client.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/shared_secret.h"

namespace velmoran::crypto {

// A ticket is valid while |now - stamp| is below this many seconds.
inline constexpr std::int64_t kTicketWindowSeconds = 86'400;

// Checks against the wall clock (whole Unix seconds, 0 before 1970).
bool verify_ticket(std::string_view ticket, const CryptoSettings& settings);
// Checks against `now_unix_seconds`.
bool verify_ticket(std::string_view ticket, const CryptoSettings& settings, std::int64_t now_unix_seconds);

// For a valid ticket, the end of its validity: stamp + 86,400 s in Unix
// seconds, saturated into the 64-bit range; nothing for an invalid ticket.
// The caller that remembers used tickets keeps one until this instant.
std::optional<std::int64_t> verify_ticket_valid_until(std::string_view ticket, const CryptoSettings& settings);
std::optional<std::int64_t> verify_ticket_valid_until(std::string_view ticket, const CryptoSettings& settings,
                                                      std::int64_t now_unix_seconds);

// The one text of a ticket however it was written: "A-B-H" with A and B in
// canonical decimal (no "+", no leading zeros) and any parts after the third
// left off. "+7-3-h", "007-3-h" and "7-3-h-x" pass the check exactly when
// "7-3-h" does, so whoever remembers used tickets keys them by this text.
// Nothing when the text does not have a ticket's form; the hash part is not
// checked here.
std::optional<std::string> canonical_ticket_text(std::string_view ticket);

// True when `spawn_code` is the code for `integrity_request` (the text of the
// last IntegrityCheckRequest sent to that client).
bool verify_session_token(std::string_view spawn_code, std::string_view integrity_request,
                          const CryptoSettings& settings);

}  // namespace velmoran::crypto
