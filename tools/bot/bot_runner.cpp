#include "bot_runner.h"

#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <thread>

#include "client_codes.h"
#include "client_scrambler.h"
#include "crypto/shared_secret.h"

namespace velmoran::bot {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(20);
constexpr auto kCloseWait = std::chrono::seconds(2);

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

using Stream = websocket::stream<tcp::socket>;

}  // namespace

// Outside the file's unnamed namespace: BotFleet::State holds the bots.
namespace detail {

struct Bot {
  Bot(int index, const BotSettings& settings, BotIdentity identity, std::uint64_t seed, asio::io_context& io)
      : session(settings, std::move(identity), seed), wake(io) {
    result.index = index;
  }

  BotSession session;
  BotResult result;
  std::deque<protos::Bytes> queue;  // frames waiting for the writer
  asio::steady_timer wake;          // the writer's sleep; cancelled to wake it
  Clock::time_point play_until = Clock::time_point::max();
  Clock::time_point connect_started{};
  Clock::time_point connected_at{};
  bool closing = false;
  bool reader_done = false;
  bool finished = false;

  void fail(std::string kind, std::optional<std::string> detail = std::nullopt) {
    if (result.error) return;
    result.error = std::move(kind);
    result.detail = std::move(detail);
  }
  void push(protos::Bytes frame) {
    queue.push_back(std::move(frame));
    wake.cancel();
  }
};

}  // namespace detail

namespace {

using detail::Bot;

// Reads every frame until the stream ends, handing each to the session.
asio::awaitable<void> read_frames(Stream& ws, Bot& bot, ClientScrambler& scrambler) {
  beast::flat_buffer buffer;
  for (;;) {
    boost::system::error_code ec;
    co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      if (!bot.closing) {
        bot.result.disconnected = true;
        if (bot.session.kick_reason()) {
          bot.fail("kicked", bot.session.kick_reason());
        } else if (ec == websocket::error::closed) {
          const std::string reason(ws.reason().reason.data(), ws.reason().reason.size());
          bot.fail("closed_by_server", reason.empty() ? std::nullopt : std::optional(reason));
        } else {
          bot.fail("read", ec.message());
        }
      }
      break;
    }
    if (ws.got_binary()) {
      const auto data = buffer.data();
      const auto* begin = static_cast<const std::uint8_t*>(data.data());
      const auto frame = scrambler.incoming(std::vector<std::uint8_t>(begin, begin + data.size()));
      for (auto& answer : bot.session.receive(frame, Clock::now())) bot.push(std::move(answer));
    }
    buffer.consume(buffer.size());
  }
  bot.reader_done = true;
  bot.wake.cancel();
}

asio::awaitable<void> sleep_tick(Bot& bot) {
  boost::system::error_code ec;
  bot.wake.expires_after(kTickInterval);
  co_await bot.wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// GCC 12 takes Boost.Asio's recycling of this coroutine's frame (taken with
// operator new, given back to the thread's cache or to a sized delete) for
// a mismatched new and delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<void> play(Bot& bot, tcp::endpoint server, std::string host_header, const BotSettings& settings,
                           const crypto::CryptoSettings& crypto, std::string ticket) {
  auto executor = co_await asio::this_coro::executor;
  boost::system::error_code ec;
  tcp::socket socket(executor);
  socket.open(tcp::v4(), ec);
  if (!ec && !bot.result.source_address.empty()) {
    socket.bind(tcp::endpoint(asio::ip::make_address_v4(bot.result.source_address, ec), 0), ec);
    if (ec) {
      bot.fail("bind", ec.message());
      bot.finished = true;
      co_return;
    }
  }
  bot.connect_started = Clock::now();
  if (!ec) co_await socket.async_connect(server, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    bot.result.nothing_listens = ec == asio::error::connection_refused;
    bot.fail("connect", ec.message());
    bot.finished = true;
    co_return;
  }
  socket.set_option(tcp::no_delay(true), ec);

  Stream ws(std::move(socket));
  websocket::response_type response;
  co_await ws.async_handshake(response, host_header, "/ws/" + ticket, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    const unsigned status = response.result_int();
    if (status != 0 && status != 101) {
      bot.fail("refused_" + std::to_string(status), response.body());
    } else {
      bot.fail("handshake", ec.message());
    }
    bot.finished = true;
    co_return;
  }
  bot.result.connected = true;
  bot.connected_at = Clock::now();
  ws.binary(true);

  ClientScrambler scrambler(settings.shared_secret, crypto, ticket);
  for (auto& frame : bot.session.start(Clock::now())) bot.queue.push_back(std::move(frame));
  asio::co_spawn(executor, read_frames(ws, bot, scrambler), asio::detached);

  // The only writer: sends what the session has to say, then sleeps until
  // the next tick or until something is queued.
  while (!bot.reader_done && Clock::now() < bot.play_until) {
    for (auto& frame : bot.session.tick(Clock::now())) bot.queue.push_back(std::move(frame));
    while (!bot.queue.empty() && !bot.reader_done) {
      const auto wire = scrambler.outgoing(std::move(bot.queue.front()));
      bot.queue.pop_front();
      co_await ws.async_write(asio::buffer(wire), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        bot.fail("write", ec.message());
        break;
      }
    }
    if (ec) break;
    co_await sleep_tick(bot);
  }

  bot.result.connected_seconds = seconds_between(bot.connected_at, Clock::now());
  if (!bot.reader_done) {
    // A clean quit: the close handshake, then the reader sees the stream end.
    bot.closing = true;
    co_await ws.async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
    const auto give_up = Clock::now() + kCloseWait;
    while (!bot.reader_done && Clock::now() < give_up) co_await sleep_tick(bot);
    if (!bot.reader_done) beast::get_lowest_layer(ws).close(ec);
    while (!bot.reader_done) co_await sleep_tick(bot);
  }
  bot.finished = true;
}
#pragma GCC diagnostic pop

bool is_loopback_host(const std::string& host) {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  return !ec && address.is_loopback() && address.is_v4();
}

}  // namespace

struct BotFleet::State {
  State(const BotSettings& settings, crypto::CryptoSettings crypto) : settings(settings), crypto(std::move(crypto)) {}

  asio::io_context io{1};
  const BotSettings& settings;
  crypto::CryptoSettings crypto;
  tcp::endpoint server;
  std::string host_header;
  // Tickets are taken once by the server, across runs too: their salts are
  // never drawn from the bots' seeds.
  std::mt19937_64 salts{std::random_device{}()};
  std::vector<std::unique_ptr<Bot>> bots;
};

BotFleet::BotFleet(std::unique_ptr<State> state) : state_(std::move(state)) {}
BotFleet::BotFleet(BotFleet&&) noexcept = default;
BotFleet& BotFleet::operator=(BotFleet&&) noexcept = default;

BotFleet::~BotFleet() {
  if (!state_) return;
  // What the owner watched through `on_message` may be gone by now (declared
  // after the fleet): the last messages of the close go unobserved.
  for (auto& bot : state_->bots) bot->session.on_message = nullptr;
  // Every bot quits; what is left unfinished after the close wait is dropped.
  for (int i = 0; i < size(); ++i) quit(i);
  run_until([&] {
    for (const auto& bot : state_->bots) {
      if (!bot->finished) return false;
    }
    return true;
  }, kCloseWait + std::chrono::seconds(1));
}

std::optional<BotFleet> BotFleet::open(const std::string& host, std::uint16_t port, const BotSettings& settings,
                                       std::string* error) {
  auto crypto = crypto::make_crypto_settings(settings.shared_secret, settings.frame_mask);
  if (!crypto) {
    if (error) *error = crypto.error();
    return std::nullopt;
  }
  auto state = std::make_unique<State>(settings, std::move(*crypto));
  boost::system::error_code ec;
  tcp::resolver resolver(state->io);
  const auto found = resolver.resolve(tcp::v4(), host, std::to_string(port), ec);
  if (ec || found.empty()) {
    if (error) *error = "can't resolve " + host + ": " + ec.message();
    return std::nullopt;
  }
  state->server = found.begin()->endpoint();
  state->host_header = host + ":" + std::to_string(port);
  return BotFleet(std::move(state));
}

int BotFleet::add(BotIdentity identity, std::uint64_t seed, std::string source_address, Clock::time_point play_until) {
  State& s = *state_;
  const int index = size();
  auto bot = std::make_unique<Bot>(index, s.settings, std::move(identity), seed, s.io);
  bot->result.source_address = std::move(source_address);
  bot->play_until = play_until;
  const std::string ticket = issue_ticket(s.settings.shared_secret,
                                          static_cast<std::int64_t>(s.salts() % 1'000'000'000'000ULL) + 1);
  asio::co_spawn(s.io, play(*bot, s.server, s.host_header, s.settings, s.crypto, ticket), asio::detached);
  s.bots.push_back(std::move(bot));
  return index;
}

bool BotFleet::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    state_->io.restart();
    state_->io.run_for(std::chrono::milliseconds(10));
    // With every bot finished there is nothing to run: wait instead of spinning.
    if (state_->io.stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void BotFleet::run_to_end(const std::function<void()>& progress) {
  state_->io.restart();
  while (!state_->io.stopped()) {
    state_->io.run_for(std::chrono::seconds(1));
    if (progress) progress();
  }
}

void BotFleet::send(int bot, std::vector<std::uint8_t> frame) { state_->bots.at(bot)->push(std::move(frame)); }

void BotFleet::quit(int bot) {
  Bot& b = *state_->bots.at(bot);
  b.play_until = Clock::now();
  b.wake.cancel();
}

bool BotFleet::finished(int bot) const { return state_->bots.at(bot)->finished; }

BotSession& BotFleet::session(int bot) { return state_->bots.at(bot)->session; }

int BotFleet::size() const { return static_cast<int>(state_->bots.size()); }

BotResult BotFleet::result(int bot) const {
  const Bot& b = *state_->bots.at(bot);
  BotResult r = b.result;
  const BotSession& session = b.session;
  r.signed_in = session.signed_in();
  r.spawned = session.spawned();
  if (!b.finished && r.connected) r.connected_seconds = seconds_between(b.connected_at, Clock::now());
  if (const auto first = session.first_add_at(); first && r.connected) {
    r.first_entity_ms = std::chrono::duration<double, std::milli>(*first - b.connect_started).count();
  }
  if (session.kick_reason()) {
    // The kick explains whatever failed after it (a write to a closing stream).
    r.error = "kicked";
    r.detail = session.kick_reason();
  }
  if (session.undecodable_frames() > 0 && !r.error) r.error = "undecodable_frame";
  if (session.refusal() && !r.error) {
    r.error = "spawn_refused";
    r.detail = session.refusal();
  }
  if (session.sign_in_timed_out() && !r.error) r.error = "sign_in_timeout";
  r.counters = session.counters();
  return r;
}

std::string loopback_source_address(int index, int bots_per_address) {
  const int group = index / std::max(bots_per_address, 1);
  // 127.0.0.1 ... 127.0.0.254, then 127.0.1.1 ...
  return "127.0." + std::to_string(group / 254) + "." + std::to_string(group % 254 + 1);
}

std::vector<BotResult> run_bots(const RunPlan& plan, const BotSettings& settings,
                                const std::function<void(const RunProgress&)>& progress) {
  std::string error;
  auto fleet = BotFleet::open(plan.host, plan.port, settings, &error);
  std::vector<BotResult> results;
  if (!fleet) {
    for (int i = 0; i < plan.bots; ++i) {
      BotResult failed;
      failed.index = i;
      failed.error = "setup";
      failed.detail = error;
      results.push_back(std::move(failed));
    }
    return results;
  }
  const bool spread = is_loopback_host(plan.host);
  const auto started = Clock::now();
  const auto ends_at = started + plan.duration;
  for (int i = 0; i < plan.bots; ++i) {
    BotIdentity identity;
    identity.viewer_id = "velmoran-bot-" + std::to_string(i);
    identity.nickname = "bot" + std::to_string(i);
    if (!plan.accounts_folder.empty()) identity.key_file = plan.accounts_folder + "/bot-" + std::to_string(i) + ".key";
    // Each bot walks its own way, the same way again for the same seed.
    const std::uint64_t seed = plan.seed * 1'000'003ULL + static_cast<std::uint64_t>(i);
    fleet->add(std::move(identity), seed, spread ? loopback_source_address(i, plan.bots_per_address) : std::string(),
               ends_at);
  }
  fleet->run_to_end([&] {
    if (!progress) return;
    RunProgress p;
    p.elapsed_seconds = seconds_between(started, Clock::now());
    for (int i = 0; i < fleet->size(); ++i) {
      const BotResult r = fleet->result(i);
      p.connected += r.connected ? 1 : 0;
      p.signed_in += r.signed_in ? 1 : 0;
      p.spawned += r.spawned ? 1 : 0;
      p.disconnected += r.disconnected ? 1 : 0;
      if (r.error) {
        ++p.errors;
        ++p.error_kinds[*r.error];
      }
      p.frames += r.counters.frames;
      p.bytes += r.counters.bytes;
    }
    progress(p);
  });
  for (int i = 0; i < fleet->size(); ++i) results.push_back(fleet->result(i));
  return results;
}

}  // namespace velmoran::bot
