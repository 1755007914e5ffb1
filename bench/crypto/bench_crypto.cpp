// Transport scrambling throughput: 1,000 connected clients, 50 frames each of
// 60 to 1,400 bytes, taken in turns across the clients as a send pass and a
// receive pass would; plus single frames of fixed sizes.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/packet.h"

namespace {

using velmoran::crypto::CryptoSettings;
using velmoran::crypto::ScramblerState;

// Measures scrambling and unscrambling over two workloads: a mix of frames spread over many client
// states, and one frame of a fixed size with one state. The traffic runs share run_traffic, which
// builds the data untimed and then passes each frame with its client's state and the common
// settings to the chosen transform.
constexpr int kClients = 1'000;
constexpr int kFramesPerClient = 50;

// The static is built on the first call, and later calls return the same object, so key setup is
// not repeated per frame.
const CryptoSettings& settings() {
  static const CryptoSettings s = velmoran::crypto::make_crypto_settings("bench-secret-0123456789a", 90).value();
  return s;
}

struct Traffic {
  std::vector<ScramblerState> states;
  std::vector<std::vector<std::uint8_t>> frames;  // frame f belongs to client f % kClients
  std::size_t bytes = 0;
};

Traffic make_traffic() {
  // The fixed seed gives both directions the same tickets, frame sizes and contents, which keeps
  // their results comparable.
  std::mt19937 rng(2024);
  Traffic t;
  for (int c = 0; c < kClients; ++c) {
    // Tickets as the ticket service issues them: two numbers and a four-digit hash.
    t.states.push_back({std::to_string(1'700'000'000 + rng() % 100'000) + "-" + std::to_string(rng() % 1000) + "-" +
                        "a1b2"});
  }
  std::uniform_int_distribution<std::size_t> size(60, 1'400);
  for (int f = 0; f < kClients * kFramesPerClient; ++f) {
    std::vector<std::uint8_t> frame(size(rng));
    for (auto& b : frame) b = static_cast<std::uint8_t>(rng());
    t.bytes += frame.size();
    t.frames.push_back(std::move(frame));
  }
  return t;
}

template <class Transform>
void run_traffic(benchmark::State& state, Transform transform) {
  Traffic t = make_traffic();
  for (auto _ : state) {
    for (std::size_t f = 0; f < t.frames.size(); ++f) {
      // Frames 0, 1000 and 2000 all go to client 0, so neighbouring frames use different states.
      // Frames are passed as mutable spans and not refilled, so a later iteration starts from what
      // the previous one left.
      transform(t.states[f % kClients], std::span<std::uint8_t>(t.frames[f]), settings());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.frames.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(t.bytes));
  // The rate scales one pass's frame count by the iterations, and kInvert turns frames per second
  // into seconds per frame: 50,000 frames in 10 ms gives 2e-7, printed as 200n.
  state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(t.frames.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_ScrambleOutgoing_1000Clients50Frames(benchmark::State& state) {
  run_traffic(state, velmoran::crypto::scramble_outgoing_packet);
}
BENCHMARK(BM_ScrambleOutgoing_1000Clients50Frames)->Unit(benchmark::kMillisecond);

void BM_UnscrambleIncoming_1000Clients50Frames(benchmark::State& state) {
  run_traffic(state, velmoran::crypto::unscramble_incoming_packet);
}
BENCHMARK(BM_UnscrambleIncoming_1000Clients50Frames)->Unit(benchmark::kMillisecond);

template <bool kOutgoing>
void BM_SingleFrame(benchmark::State& state) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(state.range(0)), 0x5A);
  ScramblerState s{"1700000000-0-476c"};
  for (auto _ : state) {
    // Direction is fixed at compile time, so the timed loop carries no branch for it.
    if constexpr (kOutgoing) {
      velmoran::crypto::scramble_outgoing_packet(s, frame, settings());
    } else {
      velmoran::crypto::unscramble_incoming_packet(s, frame, settings());
    }
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_SingleFrame, true)->Arg(60)->Arg(256)->Arg(1'400);
BENCHMARK_TEMPLATE(BM_SingleFrame, false)->Arg(60)->Arg(256)->Arg(1'400);

}  // namespace
