// HTTP/2 by prior knowledge (no TLS, so no ALPN): the connection opened with
// the client preface is served by an nghttp2 server session. Streams are
// served concurrently; each response is produced by the same router as on
// HTTP/1.1.
#include <nghttp2/nghttp2.h>

#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <cstring>
#include <map>

#include "sharedio/server_asio.h"

namespace velmoran::sharedio {

namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {

// The protocol settings the server announces.
constexpr std::int32_t kConnectionWindow = 1048576;
constexpr std::uint32_t kStreamWindow = 1048576;
constexpr std::uint32_t kMaxFrameSize = 16384;
constexpr std::uint32_t kMaxHeaderListSize = 16777216;

struct H2Stream {
  HttpRequest request;
  bool answered = false;
  bool head = false;
  std::string body;
  std::size_t sent = 0;
  std::vector<std::pair<std::string, std::string>> response_headers;  // kept alive while nghttp2 sends them
};

class Http2Session : public std::enable_shared_from_this<Http2Session> {
 public:
  Http2Session(beast::tcp_stream stream, std::shared_ptr<const Service> service, RuntimeHandle runtime,
               PeerAddress peer)
      : stream_(std::move(stream)),
        service_(std::move(service)),
        runtime_(std::move(runtime)),
        peer_(peer),
        wake_(stream_.get_executor(), asio::steady_timer::time_point::max()) {}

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
    nghttp2_option* option = nullptr;
    nghttp2_option_new(&option);
    nghttp2_option_set_max_send_header_block_length(option, kMaxHeaderListSize);
    const int rv = nghttp2_session_server_new2(&session_, callbacks, this, option);
    nghttp2_option_del(option);
    nghttp2_session_callbacks_del(callbacks);
    if (rv != 0) return false;
    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, kStreamWindow},
        {NGHTTP2_SETTINGS_MAX_FRAME_SIZE, kMaxFrameSize},
        {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, kMaxHeaderListSize},
    };
    if (nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings)) != 0) return false;
    return nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, 0, kConnectionWindow) == 0;
  }

  // Feeds received bytes; false when the session must end.
  bool receive(const std::uint8_t* data, std::size_t size) {
    const auto consumed = nghttp2_session_mem_recv(session_, data, size);
    return consumed >= 0 && static_cast<std::size_t>(consumed) == size;
  }

  asio::awaitable<void> read_loop() {
    auto self = shared_from_this();
    boost::system::error_code ec;
    std::array<std::uint8_t, 16384> chunk{};
    while (!done_) {
      // A connection that sends nothing for this long is closed, as an idle
      // HTTP/1.1 one is.
      stream_.expires_after(std::chrono::seconds(kKeepAliveIdleSeconds));
      const auto n = co_await stream_.async_read_some(asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
      if (ec || !receive(chunk.data(), n)) {
        done_ = true;
      }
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
        co_await asio::async_write(stream_, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) done_ = true;
        continue;
      }
      if (done_ || (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_))) break;
      co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      wake_.expires_at(asio::steady_timer::time_point::max());
    }
    done_ = true;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

 private:
  void notify() { wake_.expires_at(asio::steady_timer::time_point::min()); }

  static Http2Session& self_of(void* user) { return *static_cast<Http2Session*>(user); }

  static int on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
    auto& self = self_of(user);
    auto stream = std::make_unique<H2Stream>();
    stream->request.version = 20;
    stream->request.peer = self.peer_;
    stream->request.runtime = self.runtime_;
    self.streams_[frame->hd.stream_id] = std::move(stream);
    return 0;
  }

  static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t namelen,
                       const std::uint8_t* value, std::size_t valuelen, std::uint8_t, void* user) {
    auto* stream = self_of(user).find(frame->hd.stream_id);
    if (!stream) return 0;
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

  static int on_data_chunk(nghttp2_session* session, std::uint8_t, std::int32_t stream_id, const std::uint8_t* data,
                           std::size_t len, void* user) {
    auto& self = self_of(user);
    auto* stream = self.find(stream_id);
    if (!stream || stream->answered) return 0;
    // Bytes actually received count against the body limit.
    if (stream->request.body.size() + len > kMaxRequestBodyBytes) {
      HttpResponse refused = HttpResponse::empty(403);
      refused.headers.set("access-control-allow-origin", "*");
      self.submit(stream_id, std::move(refused));
      return 0;
    }
    stream->request.body.append(reinterpret_cast<const char*>(data), len);
    return 0;
  }

  static int on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    if ((frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
        (frame->hd.flags & NGHTTP2_FLAG_END_STREAM)) {
      self_of(user).dispatch(frame->hd.stream_id);
    }
    return 0;
  }

  static int on_stream_close(nghttp2_session*, std::int32_t stream_id, std::uint32_t, void* user) {
    self_of(user).streams_.erase(stream_id);
    return 0;
  }

  static ssize_t read_body(nghttp2_session*, std::int32_t, std::uint8_t* buf, std::size_t length,
                           std::uint32_t* data_flags, nghttp2_data_source* source, void*) {
    auto* stream = static_cast<H2Stream*>(source->ptr);
    const std::size_t n = std::min(length, stream->body.size() - stream->sent);
    std::memcpy(buf, stream->body.data() + stream->sent, n);
    stream->sent += n;
    if (stream->sent == stream->body.size()) *data_flags |= NGHTTP2_DATA_FLAG_EOF;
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
    HttpRequest request = std::move(stream->request);
    asio::co_spawn(
        stream_.get_executor(),
        [self = shared_from_this(), id, request = std::move(request)]() mutable -> asio::awaitable<void> {
          HttpResponse response = co_await call_service(*self->service_, std::move(request));
          if (self->done_) co_return;
          self->submit(id, std::move(response));
          self->notify();
        },
        asio::detached);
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
    headers.emplace_back("content-length", std::to_string(response.body.size()));
    std::vector<nghttp2_nv> nva;
    for (auto& [name, value] : headers) {
      nva.push_back({reinterpret_cast<std::uint8_t*>(name.data()), reinterpret_cast<std::uint8_t*>(value.data()),
                     name.size(), value.size(), NGHTTP2_NV_FLAG_NONE});
    }
    stream->body = std::move(response.body);
    if (stream->head || stream->body.empty()) {
      nghttp2_submit_response(session_, id, nva.data(), nva.size(), nullptr);
    } else {
      nghttp2_data_provider provider{};
      provider.source.ptr = stream;
      provider.read_callback = &read_body;
      nghttp2_submit_response(session_, id, nva.data(), nva.size(), &provider);
    }
  }

  beast::tcp_stream stream_;
  std::shared_ptr<const Service> service_;
  RuntimeHandle runtime_;
  PeerAddress peer_;
  asio::steady_timer wake_;
  nghttp2_session* session_ = nullptr;
  std::map<std::int32_t, std::unique_ptr<H2Stream>> streams_;
  bool done_ = false;
};

}  // namespace

asio::awaitable<void> serve_http2(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                  std::shared_ptr<const Service> service, RuntimeHandle runtime, PeerAddress peer) {
  auto session = std::make_shared<Http2Session>(std::move(stream), std::move(service), std::move(runtime), peer);
  if (!session->start()) co_return;
  const auto data = buffer.data();
  if (!session->receive(static_cast<const std::uint8_t*>(data.data()), data.size())) co_return;
  buffer.consume(buffer.size());
  asio::co_spawn(co_await asio::this_coro::executor, session->read_loop(), asio::detached);
  co_await session->write_loop();
}

}  // namespace velmoran::sharedio
