#pragma once
// Runs many bots at once over WebSocket connections, one thread for all, and
// gathers what each one saw. Boost.Beast stays in bot_runner.cpp.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot_session.h"

namespace velmoran::bot {

struct RunPlan {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8081;
  int bots = 1;
  std::chrono::seconds duration{30};
  std::uint64_t seed = 1;
  std::string accounts_folder = "bot-accounts";  // one quick-key file per bot
  // Bots per loopback source address (127.0.0.1, 127.0.0.2, ...), as the
  // server lets only so many connections in from one address. Used only when
  // `host` is a loopback address.
  int bots_per_address = 5;
};

// One bot's outcome.
struct BotResult {
  int index = 0;
  std::string source_address;  // empty when the system chose it
  bool connected = false;
  bool signed_in = false;
  bool spawned = false;
  bool disconnected = false;  // the server ended the connection before the run did
  std::optional<std::string> error;  // the kind of the first failure
  std::optional<std::string> detail;  // the server's answer or kick reason
  bool nothing_listens = false;  // the connection was refused: no server on that port
  double connected_seconds = 0.0;
  std::optional<double> first_entity_ms;  // from the start of the TCP connect to the first ReplicateAdd
  BotCounters counters;
};

struct RunProgress {
  double elapsed_seconds = 0.0;
  int connected = 0;
  int signed_in = 0;
  int spawned = 0;
  int disconnected = 0;
  int errors = 0;
  std::map<std::string, int> error_kinds;  // the bots' errors by kind
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
};

// Bots on one thread, added one by one and driven by the caller: the bot
// program runs its whole plan through one, the end-to-end tests step theirs
// between checks. Each bot connects as soon as it is added and plays until
// it quits or the server ends its connection.
class BotFleet {
 public:
  // Fails (nothing) when the host does not resolve or the settings do not
  // make scrambler settings; the message in `error`. `settings` is kept by
  // reference and outlives the fleet.
  static std::optional<BotFleet> open(const std::string& host, std::uint16_t port, const BotSettings& settings,
                                      std::string* error = nullptr);
  BotFleet(BotFleet&&) noexcept;
  BotFleet& operator=(BotFleet&&) noexcept;
  ~BotFleet();

  // Adds a bot that connects from `source_address` (empty: any) and plays
  // until `play_until`; its index.
  int add(BotIdentity identity, std::uint64_t seed, std::string source_address = {},
          std::chrono::steady_clock::time_point play_until = std::chrono::steady_clock::time_point::max());
  // Runs the bots until `done` holds (checked every few milliseconds) or
  // `limit` passes; whether `done` held.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Runs until every bot has finished; `progress` about once a second.
  void run_to_end(const std::function<void()>& progress = {});

  // Sends `frame` as the bot's next binary message (scrambled like all it sends).
  void send(int bot, std::vector<std::uint8_t> frame);
  // A clean quit: the bot stops playing and closes the connection.
  void quit(int bot);
  // Whether the bot's connection has ended (or never opened).
  bool finished(int bot) const;

  BotSession& session(int bot);
  // The bot's outcome so far.
  BotResult result(int bot) const;
  int size() const;

 private:
  struct State;
  explicit BotFleet(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The source address of bot `index`: 127.0.0.1 for the first
// `bots_per_address`, 127.0.0.2 for the next, and so on.
std::string loopback_source_address(int index, int bots_per_address);

// Runs the plan to its end; `progress` is called about once a second.
std::vector<BotResult> run_bots(const RunPlan& plan, const BotSettings& settings,
                                const std::function<void(const RunProgress&)>& progress);

}  // namespace velmoran::bot
