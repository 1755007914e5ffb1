#pragma once
// The framed writer's stream over a TCP socket of the runtime.
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "sharedio/codec.h"

namespace velmoran::sharedio {

// Puts the socket into non-blocking mode and takes it over.
std::unique_ptr<FramedStream> tcp_framed_stream(boost::asio::ip::tcp::socket socket);

}  // namespace velmoran::sharedio
