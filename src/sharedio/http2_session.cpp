// HTTP/2 by prior knowledge (no TLS, so no ALPN): the connection opened with
// the client preface is served by an nghttp2 server session. Streams are
// served concurrently; each response is produced by the same router as on
// HTTP/1.1.
#include <nghttp2/nghttp2.h>

#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "sharedio/server_asio.h"

namespace velmoran::sharedio {

namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {

using Clock = std::chrono::steady_clock;

// The protocol settings the server announces.
constexpr std::int32_t kConnectionWindow = 1048576;
constexpr std::uint32_t kStreamWindow = 1048576;
constexpr std::uint32_t kMaxFrameSize = 16384;
// What an open stream costs the server beyond its request bytes (its records
// here and in nghttp2), counted against the address's and the server's
// budgets: streams answered early but left open by the client hold little
// else, and would otherwise be bounded only by their number.
constexpr std::size_t kStreamCost = 2048;

struct H2Stream {
  HttpRequest request;
  // For the request to end (END_STREAM), then for its answer to move on.
  Clock::time_point deadline;
  std::size_t header_bytes = 0;
  std::size_t held = 0;         // request bytes counted against the budgets
  std::size_t answer_held = 0;  // answer bytes counted against them, not yet handed to the connection
  std::size_t moved = 0;        // answer bytes handed on since the deadline was last moved
  bool ended = false;    // END_STREAM received: the request is whole
  bool answered = false;
  bool refused = false;  // reset by the server: what still arrives for it is dropped
  bool headers_too_large = false;
  bool head = false;
  std::string body;
  std::shared_ptr<const std::string> shared_body;
  std::string_view text;  // the body being sent: `body` or the shared one
  std::size_t sent = 0;
  std::vector<std::pair<std::string, std::string>> response_headers;  // kept alive while nghttp2 sends them
};

// Frees what the stream's request holds. Assigning an empty request would
// not: a string assigned an empty one keeps its buffer.
void drop_request(H2Stream& stream) {
  HttpRequest dropped = std::move(stream.request);
  stream.request = HttpRequest();
}

// An answer of the server itself, with the origin header every answer carries.
HttpResponse refusal_answer(unsigned status) {
  HttpResponse response = HttpResponse::empty(status);
  response.headers.set("access-control-allow-origin", "*");
  return response;
}

class Http2Session : public std::enable_shared_from_this<Http2Session> {
 public:
  Http2Session(beast::tcp_stream stream, std::shared_ptr<const Service> service, RuntimeHandle runtime,
               PeerAddress peer, WebServerLimits limits, ConnectionPermit permit)
      : stream_(std::move(stream)),
        executor_(stream_.get_executor()),
        service_(std::move(service)),
        runtime_(std::move(runtime)),
        peer_(peer),
        limits_(limits),
        budgets_(limits_.held_budgets()),
        permit_(std::move(permit)),
        wake_(executor_, asio::steady_timer::time_point::max()),
        deadline_(executor_),
        idle_since_(Clock::now()) {}

  // The permit gives back whatever the streams still open hold when the
  // connection ends.
  ~Http2Session() {
    if (session_) nghttp2_session_del(session_);
  }

  bool start() {
    nghttp2_session_callbacks* callbacks = nullptr;
    if (nghttp2_session_callbacks_new(&callbacks) != 0) return false;
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &on_begin_headers);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, &on_header);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &on_data_chunk);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &on_frame_recv);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &on_stream_close);
    const int rv = nghttp2_session_server_new(&session_, callbacks, this);
    nghttp2_session_callbacks_del(callbacks);
    if (rv != 0) return false;
    // Until the client acknowledges them, nghttp2 refuses the streams over
    // the announced maximum with REFUSED_STREAM; after that, exceeding it is
    // a protocol error that ends the connection.
    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kHttp2MaxConcurrentStreams},
        {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, kStreamWindow},
        {NGHTTP2_SETTINGS_MAX_FRAME_SIZE, kMaxFrameSize},
        {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, static_cast<std::uint32_t>(kHttp2MaxHeaderListBytes)},
    };
    if (nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings)) != 0) return false;
    if (nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, 0, kConnectionWindow) != 0) return false;
    // Without a stream yet, the connection is idle.
    return permit_.wait_idle(closer());
  }

  // Feeds received bytes; false when the session must end.
  bool receive(const std::uint8_t* data, std::size_t size) {
    const auto consumed = nghttp2_session_mem_recv(session_, data, size);
    return consumed >= 0 && static_cast<std::size_t>(consumed) == size;
  }

  // Reads straight from the socket: the session's own deadlines (streams,
  // idle) decide how long it may wait, not a timeout per read.
  asio::awaitable<void> read_loop() {
    auto self = shared_from_this();
    boost::system::error_code ec;
    std::array<std::uint8_t, 16384> chunk{};
    while (!done_) {
      const auto n =
          co_await stream_.socket().async_read_some(asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
      if (ec || !receive(chunk.data(), n)) {
        done_ = true;
      }
      rearm_deadline();
      notify();
    }
  }

  // Drops the streams whose request has not ended in time or whose answer
  // has made no progress for a while, and the connection once it has been
  // without a stream for the idle time.
  asio::awaitable<void> deadline_loop() {
    auto self = shared_from_this();
    boost::system::error_code ec;
    while (!done_) {
      armed_ = next_deadline();
      deadline_.expires_at(armed_);
      co_await deadline_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      if (done_) break;
      const auto now = Clock::now();
      for (auto& [id, stream] : streams_) {
        if (!stream->refused && stream->deadline <= now) refuse(id, *stream, NGHTTP2_CANCEL);
      }
      if (streams_.empty() && idle_since_ + limits_.idle <= now) close(NGHTTP2_NO_ERROR);
      notify();
    }
  }

  asio::awaitable<void> write_loop() {
    auto self = shared_from_this();
    boost::system::error_code ec;
    std::string out;
    for (;;) {
      out.clear();
      while (out.size() < 65536) {
        const std::uint8_t* data = nullptr;
        const auto n = nghttp2_session_mem_send(session_, &data);
        if (n < 0) {
          done_ = true;
          break;
        }
        if (n == 0) break;
        out.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
      }
      if (!out.empty()) {
        // A client that reads nothing does not hold the connection.
        stream_.expires_after(std::chrono::seconds(kBodyReadSeconds));
        co_await asio::async_write(stream_, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) done_ = true;
        continue;
      }
      if (done_ || (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_))) break;
      co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      wake_.expires_at(asio::steady_timer::time_point::max());
    }
    done_ = true;
    deadline_.cancel();
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

 private:
  void notify() { wake_.expires_at(asio::steady_timer::time_point::min()); }

  // Wakes the deadline loop when what it should wait for has changed.
  void rearm_deadline() {
    if (next_deadline() != armed_) deadline_.cancel();
  }

  // GOAWAY; the write loop ends once it is sent.
  void close(std::uint32_t error_code) {
    if (closing_) return;
    closing_ = true;
    nghttp2_session_terminate_session(session_, error_code);
  }

  // What the connection's place calls, from any thread, to close it while
  // it is idle: for a newcomer, or for being idle on a crowded server.
  std::function<void()> closer() {
    return [executor = executor_, weak = weak_from_this()] {
      asio::post(executor, [weak] {
        if (const auto self = weak.lock()) {
          self->close(NGHTTP2_NO_ERROR);
          self->notify();
        }
      });
    };
  }

  Clock::time_point next_deadline() const {
    if (streams_.empty()) return closing_ ? Clock::time_point::max() : idle_since_ + limits_.idle;
    auto next = Clock::time_point::max();
    for (const auto& [id, stream] : streams_) {
      if (!stream->refused) next = std::min(next, stream->deadline);
    }
    return next;
  }

  // Ends a stream from the server's side; its request and answer bytes are freed now.
  void refuse(std::int32_t id, H2Stream& stream, std::uint32_t error_code) {
    if (stream.refused) return;
    stream.refused = true;
    stream.answered = true;
    release(stream);
    drop_request(stream);
    drop_answer(stream);
    nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, error_code);
  }

  // Counts `n` more request bytes for the stream; false (and nothing counted)
  // when the connection's streams, those of its address or all the server's
  // would hold more than they may.
  bool hold(H2Stream& stream, std::size_t n) {
    if (!permit_.hold(n, budgets_)) return false;
    stream.held += n;
    return true;
  }

  void release(H2Stream& stream) {
    permit_.release_held(stream.held);
    stream.held = 0;
  }

  // Frees what is left of the stream's answer and gives its bytes back.
  void drop_answer(H2Stream& stream) {
    permit_.release_held(stream.answer_held);
    stream.answer_held = 0;
    std::string dropped = std::move(stream.body);
    stream.shared_body.reset();
    stream.text = {};
    stream.sent = 0;
  }

  static Http2Session& self_of(void* user) { return *static_cast<Http2Session*>(user); }

  static int on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
    auto& self = self_of(user);
    const auto id = frame->hd.stream_id;
    // nghttp2 keeps to the announced maximum itself; this only makes sure.
    // An open stream costs its address and the server a share of their
    // budgets for as long as it is open, answered or not.
    if (self.streams_.size() >= kHttp2MaxConcurrentStreams || !self.permit_.hold(kStreamCost, self.budgets_)) {
      nghttp2_submit_rst_stream(self.session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_REFUSED_STREAM);
      return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
    }
    if (self.streams_.empty() && !self.permit_.end_idle()) {
      // Its place went to a newcomer while it waited: it takes no more streams.
      self.permit_.release_held(kStreamCost);
      nghttp2_submit_rst_stream(self.session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_REFUSED_STREAM);
      self.close(NGHTTP2_NO_ERROR);
      return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
    }
    auto stream = std::make_unique<H2Stream>();
    stream->request.version = 20;
    stream->request.peer = self.peer_;
    stream->request.runtime = self.runtime_;
    stream->deadline = Clock::now() + self.limits_.header_read;
    self.streams_[id] = std::move(stream);
    return 0;
  }

  static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t namelen,
                       const std::uint8_t* value, std::size_t valuelen, std::uint8_t, void* user) {
    auto& self = self_of(user);
    const auto id = frame->hd.stream_id;
    auto* stream = self.find(id);
    if (!stream || stream->refused || stream->headers_too_large) return 0;
    // The decoded size counts: HPACK lets a byte on the wire stand for a
    // whole header of the dynamic table.
    stream->header_bytes += namelen + valuelen;
    if (stream->header_bytes > kHttp2MaxHeaderListBytes) {
      // Answered 431 once the header block has ended; nothing of the request
      // is kept (its bytes are no longer counted).
      stream->headers_too_large = true;
      self.release(*stream);
      drop_request(*stream);
      return 0;
    }
    if (!self.hold(*stream, namelen + valuelen)) {
      self.refuse(id, *stream, NGHTTP2_REFUSED_STREAM);
      return 0;
    }
    const std::string_view n(reinterpret_cast<const char*>(name), namelen);
    std::string v(reinterpret_cast<const char*>(value), valuelen);
    if (n == ":method") {
      stream->request.method = std::move(v);
    } else if (n == ":path") {
      stream->request.target = std::move(v);
    } else if (n == ":authority") {
      stream->request.headers.append("host", std::move(v));
    } else if (!n.empty() && n[0] != ':') {
      stream->request.headers.append(std::string(n), std::move(v));
    }
    return 0;
  }

  static int on_data_chunk(nghttp2_session*, std::uint8_t, std::int32_t stream_id, const std::uint8_t* data,
                           std::size_t len, void* user) {
    auto& self = self_of(user);
    auto* stream = self.find(stream_id);
    if (!stream || stream->answered) return 0;
    // Bytes actually received count against the body limit.
    if (stream->request.body.size() + len > kMaxRequestBodyBytes) {
      // Nothing of the request is kept once its bytes are no longer counted.
      self.release(*stream);
      drop_request(*stream);
      self.submit(stream_id, refusal_answer(403));
      return 0;
    }
    if (!self.hold(*stream, len)) {
      self.refuse(stream_id, *stream, NGHTTP2_REFUSED_STREAM);
      return 0;
    }
    stream->request.body.append(reinterpret_cast<const char*>(data), len);
    return 0;
  }

  static int on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    auto& self = self_of(user);
    if (frame->hd.type == NGHTTP2_RST_STREAM) {
      self.count_reset();
      return 0;
    }
    if (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) return 0;
    const auto id = frame->hd.stream_id;
    auto* stream = self.find(id);
    if (!stream) return 0;
    const bool end_stream = (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
    if (end_stream) stream->ended = true;
    if (frame->hd.type == NGHTTP2_HEADERS && stream->headers_too_large) {
      self.submit(id, refusal_answer(431));
      return 0;
    }
    if (end_stream) self.dispatch(id);
    return 0;
  }

  static int on_stream_close(nghttp2_session*, std::int32_t stream_id, std::uint32_t, void* user) {
    auto& self = self_of(user);
    if (auto* stream = self.find(stream_id)) {
      self.release(*stream);
      self.drop_answer(*stream);
      self.permit_.release_held(kStreamCost);
    }
    self.streams_.erase(stream_id);
    if (self.streams_.empty()) {
      self.idle_since_ = Clock::now();
      if (!self.permit_.wait_idle(self.closer())) self.close(NGHTTP2_NO_ERROR);
    }
    // Streams also close while responses are sent: the idle time may start now.
    self.rearm_deadline();
    return 0;
  }

  // A client that resets streams faster than it could use them (a request
  // opened and cancelled at once, over and over) costs the server a request
  // each time: past the limit the connection ends.
  void count_reset() {
    const auto now = Clock::now();
    resets_.push_back(now);
    while (!resets_.empty() && resets_.front() + std::chrono::seconds(kHttp2ResetWindowSeconds) <= now) {
      resets_.pop_front();
    }
    if (resets_.size() > kHttp2MaxResetsInWindow) close(NGHTTP2_ENHANCE_YOUR_CALM);
  }

  static ssize_t read_body(nghttp2_session*, std::int32_t, std::uint8_t* buf, std::size_t length,
                           std::uint32_t* data_flags, nghttp2_data_source* source, void* user) {
    auto& self = self_of(user);
    auto* stream = static_cast<H2Stream*>(source->ptr);
    if (stream->refused) {
      // Reset already: its RST_STREAM goes out before anything of it.
      *data_flags |= NGHTTP2_DATA_FLAG_EOF;
      return 0;
    }
    const std::size_t n = std::min(length, stream->text.size() - stream->sent);
    std::memcpy(buf, stream->text.data() + stream->sent, n);
    stream->sent += n;
    const std::size_t taken = std::min(n, stream->answer_held);
    self.permit_.release_held(taken);
    stream->answer_held -= taken;
    // Enough bytes going out are progress: the answer's deadline moves on.
    stream->moved += n;
    if (stream->moved >= self.limits_.answer_progress_bytes) {
      stream->moved = 0;
      stream->deadline = Clock::now() + self.limits_.answer_progress_window;
    }
    if (stream->sent == stream->text.size()) *data_flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(n);
  }

  H2Stream* find(std::int32_t id) {
    auto it = streams_.find(id);
    return it == streams_.end() ? nullptr : it->second.get();
  }

  void dispatch(std::int32_t id) {
    auto* stream = find(id);
    if (!stream || stream->answered) return;
    stream->head = stream->request.method == "HEAD";
    // The connection or its address holds a whole budget of bytes its
    // client has not taken: no new request until it reads.
    if (permit_.own_budget_used_up(budgets_)) {
      refuse(id, *stream, NGHTTP2_REFUSED_STREAM);
      return;
    }
    // From here the answer must move: a client that never opens its
    // flow-control window, or opens it a byte at a time, does not keep the
    // stream, nor the connection.
    stream->deadline = Clock::now() + limits_.answer_progress_window;
    rearm_deadline();
    // The handler starts on a later turn, after the frames read with this
    // one: a stream the client has reset by then costs no handler at all.
    asio::post(executor_, [self = shared_from_this(), id] { self->start_handler(id); });
  }

  void start_handler(std::int32_t id) {
    auto* stream = find(id);
    if (done_ || closing_ || !stream || stream->answered) return;
    // Its bytes stay counted until the stream closes: the handler holds them.
    HttpRequest request = std::move(stream->request);
    const bool head = stream->head;
    (*service_)(std::move(request), [self = shared_from_this(), id, head](HttpResponse response) {
      // On the handler's thread: an answer that does not fit the budgets is
      // freed here, before it waits for the connection's turn.
      std::size_t held = head || response.abandoned ? 0 : response.body_text().size();
      const bool fits = self->permit_.hold_answer(held, self->budgets_);
      if (!fits) {
        held = 0;
        response = HttpResponse();
      }
      asio::post(self->executor_, [self, id, held, fits, response = std::move(response)]() mutable {
        self->answer(id, std::move(response), held, fits);
      });
    });
  }

  // The handler's answer, on the connection's executor, its `held` bytes counted.
  void answer(std::int32_t id, HttpResponse response, std::size_t held, bool fits) {
    auto* stream = find(id);
    if (done_ || !stream || stream->answered) {
      permit_.release_held(held);
      return;
    }
    if (!fits) {
      refuse(id, *stream, NGHTTP2_REFUSED_STREAM);
    } else {
      stream->answer_held = held;
      submit(id, std::move(response));
    }
    notify();
  }

  void submit(std::int32_t id, HttpResponse response) {
    auto* stream = find(id);
    if (!stream || stream->answered) return;
    stream->answered = true;
    if (response.abandoned) {
      // Only this stream ends; the connection's other streams go on.
      nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_INTERNAL_ERROR);
      return;
    }
    auto& headers = stream->response_headers;
    headers.clear();
    headers.emplace_back(":status", std::to_string(response.status));
    for (const auto& field : response.headers) {
      std::string name = field.name;
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == "connection" || name == "keep-alive" || name == "transfer-encoding" || name == "upgrade" ||
          name == "content-length")
        continue;
      headers.emplace_back(std::move(name), field.value);
    }
    headers.emplace_back("content-length", std::to_string(response.body_text().size()));
    std::vector<nghttp2_nv> nva;
    for (auto& [name, value] : headers) {
      nva.push_back({reinterpret_cast<std::uint8_t*>(name.data()), reinterpret_cast<std::uint8_t*>(value.data()),
                     name.size(), value.size(), NGHTTP2_NV_FLAG_NONE});
    }
    stream->body = std::move(response.body);
    stream->shared_body = std::move(response.shared_body);
    stream->text = stream->shared_body ? std::string_view(*stream->shared_body) : std::string_view(stream->body);
    if (stream->head || stream->text.empty()) {
      nghttp2_submit_response(session_, id, nva.data(), nva.size(), nullptr);
    } else {
      nghttp2_data_provider provider{};
      provider.source.ptr = stream;
      provider.read_callback = &read_body;
      nghttp2_submit_response(session_, id, nva.data(), nva.size(), &provider);
    }
  }

  beast::tcp_stream stream_;
  asio::any_io_executor executor_;
  std::shared_ptr<const Service> service_;
  RuntimeHandle runtime_;
  PeerAddress peer_;
  WebServerLimits limits_;
  HeldBudgets budgets_;
  ConnectionPermit permit_;
  asio::steady_timer wake_;
  asio::steady_timer deadline_;
  Clock::time_point armed_ = Clock::time_point::max();  // what deadline_ waits for
  nghttp2_session* session_ = nullptr;
  std::map<std::int32_t, std::unique_ptr<H2Stream>> streams_;
  std::deque<Clock::time_point> resets_;  // the client's stream resets within the window
  Clock::time_point idle_since_;  // the connection's start, or when its last stream ended
  bool closing_ = false;          // GOAWAY submitted
  bool done_ = false;
};

}  // namespace

// GCC 12 gives a coroutine's frame the linkage of its function, then warns
// that the frame holds a value of a type local to this file: harmless, as
// no other file sees the frame.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
asio::awaitable<void> serve_http2(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                  std::shared_ptr<const Service> service, RuntimeHandle runtime, PeerAddress peer,
                                  WebServerLimits limits, ConnectionPermit permit) {
  auto session = std::make_shared<Http2Session>(std::move(stream), std::move(service), std::move(runtime), peer,
                                                limits, std::move(permit));
  if (!session->start()) co_return;
  const auto data = buffer.data();
  if (!session->receive(static_cast<const std::uint8_t*>(data.data()), data.size())) co_return;
  buffer.consume(buffer.size());
  const auto executor = co_await asio::this_coro::executor;
  asio::co_spawn(executor, session->read_loop(), asio::detached);
  asio::co_spawn(executor, session->deadline_loop(), asio::detached);
  co_await session->write_loop();
}
#pragma GCC diagnostic pop

}  // namespace velmoran::sharedio
