// libFuzzer target of the answers that the backend services send and of the
// relay link's framing. The first input byte chooses the reader (modulo 5);
// the rest is what it reads:
//   0  the ban answer: what reads is written again in the object and the
//      array form, and both read back to the same answer;
//   1  the private-data answer and the private data it carries (the rest is
//      read as both): private data that reads is applied to a new account
//      record, whose JSON text reads back to the same record and to the same
//      private data, its unlock lists sorted and without repeats as an
//      account holds them;
//   2  the relay list: every readable entry, written again in the object and
//      the array form, reads back to the same entry on its own;
//   3  a relay link address: what reads is written again ("ip:port" or
//      "[ip]:port") and reads back to the same address;
//   4  the relay link framing: the next byte is a count n (modulo 16) of
//      chunk-size bytes that follow (each 0..255, a chunk of size + 1 bytes,
//      used in turn), then the link bytes. The frames read are the same
//      whatever the chunking, and written again with the writer they give
//      back exactly the bytes the reader consumed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend_client/json_value.h"
#include "backend_client/private_user_data.h"
#include "backend_client/user_data.h"
#include "fuzz_input.h"
#include "modules/network/relay/framing.h"
#include "modules/network/relay/socket_address.h"
#include "modules/network/server_info/relay_list.h"
#include "web_server/guards/ban_list.h"

namespace {

using velmoran::fuzz::broken;
namespace backend = velmoran::backend;
namespace net = velmoran::modules::network;

std::string json_bool(bool b) { return b ? "true" : "false"; }

void ban_answer(std::string_view text) {
  const auto answer = velmoran::web_server::parse_api_response(text);
  if (!answer) return;
  const std::string e = json_bool(answer->error), c = std::to_string(answer->code), d = json_bool(answer->data);
  for (const std::string& again : {"{\"data\":" + d + ",\"code\":" + c + ",\"error\":" + e + "}",
                                   "[" + e + "," + c + "," + d + "]"}) {
    const auto reread = velmoran::web_server::parse_api_response(again);
    if (!reread || reread->error != answer->error || reread->code != answer->code || reread->data != answer->data) {
      broken("a ban answer written again reads differently");
    }
  }
}

// The private data as an account holds it: each unlock list sorted, without repeats.
backend::PrivateUserData as_held(backend::PrivateUserData data) {
  const auto tidy = [](std::vector<std::int32_t>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  };
  tidy(data.unlocked_recipes);
  tidy(data.unlocked_buildings);
  tidy(data.unlocked_skins);
  for (auto& [item, skins] : data.unlocked_item_skins) tidy(skins);
  return data;
}

void private_data(std::string_view text) {
  const auto wrapper = backend::read_private_user_data_answer(text);
  if (wrapper) (void)backend::PrivateUserData::from_json(wrapper->data);
  for (std::string_view data : {text, wrapper ? std::string_view(wrapper->data) : std::string_view()}) {
    const auto read = backend::PrivateUserData::from_json(data);
    if (!read) continue;
    backend::UserData record = backend::UserData::make_default();
    read->apply_to(record);
    const std::string json = record.to_json();
    const auto record_again = backend::UserData::from_json(json);
    if (!record_again) broken("an account record with private data applied does not read back");
    if (!(*record_again == record)) broken("an account record with private data applied reads differently");
    const auto again = backend::PrivateUserData::from_json(json);
    if (!again || !(*again == as_held(*read))) broken("private data written in a record reads differently");
  }
}

std::string relay_object(const net::AnnouncementRelayServer& s) {
  std::string out = "{\"client_count_max\":" + std::to_string(s.client_count_max) + ",\"ip\":";
  backend::append_json_string(out, s.ip);
  out += ",\"port\":" + std::to_string(s.port) + ",\"domain\":";
  backend::append_json_string(out, s.domain);
  out += ",\"external_https_port\":" + std::to_string(s.external_https_port) +
         ",\"external_http_port\":" + std::to_string(s.external_http_port) +
         ",\"client_count\":" + std::to_string(s.client_count) + ",\"other\":[null]}";
  return out;
}

std::string relay_array(const net::AnnouncementRelayServer& s) {
  std::string out = "[" + std::to_string(s.port) + "," + std::to_string(s.external_http_port) + "," +
                    std::to_string(s.external_https_port) + ",";
  backend::append_json_string(out, s.ip);
  out += ",";
  backend::append_json_string(out, s.domain);
  out += "," + std::to_string(s.client_count) + "," + std::to_string(s.client_count_max) + "]";
  return out;
}

void relay_list(std::string_view text) {
  const auto list = net::read_announcement_relay_data(text);
  if (!list) return;
  for (const auto& entry : list->servers) {
    if (!entry) {
      if (entry.error().empty()) broken("an unreadable relay entry has no error text");
      continue;
    }
    for (const std::string& again : {relay_object(*entry), relay_array(*entry)}) {
      const auto reread = net::read_announcement_relay_server(again);
      if (!reread || !(*reread == *entry)) broken("a relay entry written again reads differently");
    }
  }
  (void)net::start_relay_probes(*list);
}

void relay_address(std::string_view text) {
  const auto address = net::parse_relay_socket_address(text);
  if (!address) return;
  const bool v6 = text.starts_with('[');
  const std::string again =
      (v6 ? "[" + address->ip + "]" : address->ip) + ":" + std::to_string(address->port);
  const auto reread = net::parse_relay_socket_address(again);
  if (!reread || reread->ip != address->ip || reread->port != address->port) {
    broken("a relay address written again reads differently");
  }
  if (text.find(address->ip) == std::string_view::npos) broken("a relay address's host is not from its text");
}

struct FramingOutcome {
  std::vector<std::vector<std::uint8_t>> frames;
  std::optional<std::uint32_t> oversized;
  std::size_t buffered = 0;
};

// A small limit, so that inputs of a few KiB reach the over-long case.
constexpr std::size_t kFuzzFrameLimit = 1000;

FramingOutcome read_in_chunks(std::span<const std::uint8_t> link, std::span<const std::uint8_t> sizes) {
  net::RelayFrameReader reader(kFuzzFrameLimit);
  FramingOutcome out;
  std::size_t at = 0;
  std::size_t turn = 0;
  while (at < link.size()) {
    const std::size_t size = sizes.empty() ? link.size() : std::size_t{sizes[turn++ % sizes.size()]} + 1;
    const std::size_t n = std::min(size, link.size() - at);
    reader.feed(link.subspan(at, n));
    at += n;
    while (auto frame = reader.next()) out.frames.push_back(std::move(*frame));
  }
  out.oversized = reader.oversized();
  out.buffered = reader.buffered();
  return out;
}

void framing(std::span<const std::uint8_t> input) {
  if (input.empty()) return;
  const std::size_t count = std::min<std::size_t>(input[0] % 16, input.size() - 1);
  const auto sizes = input.subspan(1, count);
  const auto link = input.subspan(1 + count);
  const FramingOutcome whole = read_in_chunks(link, {});
  const FramingOutcome chunked = read_in_chunks(link, sizes);
  if (whole.frames != chunked.frames || whole.oversized != chunked.oversized) {
    broken("the frames read depend on the chunking");
  }
  std::vector<std::uint8_t> written;
  for (const auto& frame : whole.frames) net::append_relay_frame(written, frame);
  if (written.size() > link.size() || !std::equal(written.begin(), written.end(), link.begin())) {
    broken("frames written again differ from the bytes read");
  }
  const auto rest = link.subspan(written.size());
  if (whole.oversized) {
    // The reader stopped at the length prefix right after the last frame.
    if (rest.size() < 4 || *whole.oversized <= kFuzzFrameLimit) broken("an over-long length that is not one");
    const std::uint32_t n = (std::uint32_t{rest[0]} << 24) | (std::uint32_t{rest[1]} << 16) |
                            (std::uint32_t{rest[2]} << 8) | std::uint32_t{rest[3]};
    if (n != *whole.oversized) broken("the over-long length is not the next prefix");
    if (whole.buffered != 0 || chunked.buffered != 0) broken("an over-long link keeps bytes");
    return;
  }
  // Whatever is left is one incomplete frame.
  if (whole.buffered != rest.size() || chunked.buffered != rest.size()) broken("the reader holds other bytes");
  if (rest.size() >= 4) {
    const std::uint32_t n = (std::uint32_t{rest[0]} << 24) | (std::uint32_t{rest[1]} << 16) |
                            (std::uint32_t{rest[2]} << 8) | std::uint32_t{rest[3]};
    if (n > kFuzzFrameLimit || rest.size() - 4 >= n) broken("a whole frame was left unread");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  switch (data[0] % 5) {
    case 0: ban_answer(text); break;
    case 1: private_data(text); break;
    case 2: relay_list(text); break;
    case 3: relay_address(text); break;
    default: framing(rest); break;
  }
  return 0;
}
