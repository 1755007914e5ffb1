// Frame encode and decode throughput of our generated records against the
// stock protoc output on libprotobuf, for the same messages: an InputMsg, a
// ReplicateUpdate holding component frames and a PackedMessage of 50 frames.
// Both sides build the same frame (checksum, type byte, body) into a new byte
// vector, and both decode the same frames. The encode_reuse cases append the
// frame to one buffer each side keeps across iterations, as a send path that
// packs frames into batches does. The stock code comes from the schema
// with repeated numbers unpacked, so its writer produces our bytes exactly
// (checked at start-up); only InputMsg differs, in field order: the stock writer
// sorts by field number, ours keeps the declaration order. After the runs the
// ratio stock time / our time is printed for every case.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main.pb.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"

namespace vp = velmoran::protos;

namespace {

// Any mask serves for throughput; the server takes its own from the settings.
const vp::FrameCodec& codec() {
  // Built on the first call and shared by both sides from then on, so a frame sealed by one passes
  // the checksum test of the other.
  static const vp::FrameCodec c(0x3C);
  return c;
}

// Returns a whole sealed frame, not a bare body. The kind follows i % 3: i = 3 gives a transform
// with x = 15.5, i = 4 a health frame, i = 5 the name "player_5".
vp::Bytes component_frames_sample(int i) {
  switch (i % 3) {
    case 0: {
      vp::TransformComponentRepl t;
      t.position = {12.5f + static_cast<float>(i), -40.25f};
      t.rotation = 1.5f;
      return codec().encode_frame(t);
    }
    case 1: {
      vp::HealthComponentRepl h;
      h.health = 75.0f;
      h.max_health = 100.0f;
      return codec().encode_frame(h);
    }
    default: {
      vp::NameComponentRepl n;
      n.name = std::string("player_") + std::to_string(i);
      return codec().encode_frame(n);
    }
  }
}

// Each message is held twice, as our record and as the stock one. Only our side is filled in by
// hand; the stock side is parsed from our bytes, so a new field value has to be set in one place
// only.
struct Samples {
  vp::InputMsg input;
  vp::ReplicateUpdate update;
  vp::PackedMessage packed;
  ::InputMsg stock_input;
  ::ReplicateUpdate stock_update;
  ::PackedMessage stock_packed;

  Samples() {
    // move and look start out empty, so each needs its emplace before the writes through the
    // arrow.
    input.move.emplace();
    input.move->x = 0.70710677f;
    input.move->y = -0.70710677f;
    input.look.emplace();
    input.look->x = 153.5f;
    input.look->y = 88.25f;
    input.primary_action = true;
    input.primary_action_changed = true;

    update.id = 123456789;
    // Each nested msg is itself a full frame with its own checksum and type byte. Six samples give
    // two of each component kind.
    for (int i = 0; i < 6; ++i) update.messages.emplace_back().msg = component_frames_sample(i);

    for (int i = 0; i < 50; ++i) {
      // Even i takes the input frame and odd i a component frame, 25 of each. The odd values still
      // reach all three kinds: 1 is health, 3 a transform, 5 a name.
      const vp::Bytes f = i % 2 ? component_frames_sample(i) : codec().encode_frame(input);
      // sizes and message grow in step: entry k is the length of the k-th frame in the joined
      // bytes. A frame does not carry its own length, so without this entry a reader could not
      // tell where the next one starts.
      packed.sizes.push_back(static_cast<std::uint32_t>(f.size()));
      packed.message.insert(packed.message.end(), f.begin(), f.end());
    }

    // The same content on the stock side, checked by its bytes.
    const vp::Bytes i = input.serialize();
    const vp::Bytes u = update.serialize();
    const vp::Bytes p = packed.serialize();
    // The parses come first, since the later tests read what they filled in. The input is compared
    // by length alone because its field order differs; the other two must match byte for byte. A
    // mismatch ends the program, as timings of unequal work would mean nothing.
    if (!stock_input.ParseFromArray(i.data(), static_cast<int>(i.size())) ||
        !stock_update.ParseFromArray(u.data(), static_cast<int>(u.size())) ||
        !stock_packed.ParseFromArray(p.data(), static_cast<int>(p.size())) ||
        stock_input.ByteSizeLong() != i.size() || stock_update.SerializeAsString() != as_string(u) ||
        stock_packed.SerializeAsString() != as_string(p)) {
      std::fprintf(stderr, "the stock records do not write the bytes ours write\n");
      std::abort();
    }
  }

  static std::string as_string(const vp::Bytes& b) { return std::string(b.begin(), b.end()); }
};

// Writes seven bits at a time, lowest first, with the top bit set on every byte but the last. 300
// becomes 0xAC 0x02, and 0 still writes one zero byte.
void append_varint(vp::Bytes& out, std::uint64_t v) {
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<std::uint8_t>(v) | 0x80);
  out.push_back(static_cast<std::uint8_t>(v));
}

// The frame of a PackedMessage with its sizes as one packed run, the form the
// stock writer uses unless told otherwise; both readers accept it.
vp::Bytes packed_run_frame(const vp::PackedMessage& m) {
  // The run is built on its own first because its length in bytes goes in front of it. That is not
  // the number of sizes: a size of 128 or more takes at least two bytes.
  vp::Bytes run;
  for (std::uint32_t s : m.sizes) append_varint(run, s);
  // Byte 0 holds the checksum's place until the seal. 0x0A is the tag of field 1 with a
  // length-delimited value: 1 << 3 | 2.
  vp::Bytes frame{0, static_cast<std::uint8_t>(vp::MessageType::PackedMessage), 0x0A};
  append_varint(frame, run.size());
  frame.insert(frame.end(), run.begin(), run.end());
  // The tag of field 2, again length-delimited: 2 << 3 | 2.
  frame.push_back(0x12);
  append_varint(frame, m.message.size());
  frame.insert(frame.end(), m.message.begin(), m.message.end());
  // The checksum covers the type byte and the body, so sealing has to come after the last byte is
  // in place.
  codec().seal(frame);
  return frame;
}

// The first call builds the samples and runs their check. register_all makes that call, so the
// cost falls outside every timed loop, and the object lives until the program exits.
const Samples& samples() {
  static const Samples s;
  return s;
}

template <class Stock>
vp::Bytes stock_encode(vp::MessageType type, const Stock& m) {
  // This call also stores the sizes that SerializeWithCachedSizesToArray relies on, so it must
  // come before it, with no change to the message in between.
  const std::size_t size = m.ByteSizeLong();
  vp::Bytes frame(2 + size);
  frame[1] = static_cast<std::uint8_t>(type);
  m.SerializeWithCachedSizesToArray(frame.data() + 2);
  codec().seal(frame);
  return frame;
}

// Adds one frame behind whatever out already holds and returns the length of that frame alone, not
// of the buffer.
template <class Stock>
std::size_t stock_append(vp::Bytes& out, vp::MessageType type, const Stock& m) {
  const std::size_t size = m.ByteSizeLong();
  const std::size_t start = out.size();
  out.resize(start + 2 + size);
  // Taken after the resize, which may move the buffer and leave an earlier pointer dangling.
  std::uint8_t* frame = out.data() + start;
  frame[1] = static_cast<std::uint8_t>(type);
  m.SerializeWithCachedSizesToArray(frame + 2);
  // The span covers the new frame only, so bytes already in the buffer stay out of its checksum.
  codec().seal(std::span(frame, 2 + size));
  return 2 + size;
}

// Returns null for a frame under two bytes, a wrong checksum or a body that does not parse. The
// type byte is not compared with Stock, so the caller must name the matching type.
template <class Stock>
std::unique_ptr<Stock> stock_decode(const vp::Bytes& frame) {
  // The length test has to stand first: subspan(1) and frame[0] need those bytes to exist.
  if (frame.size() < 2 || vp::frame_checksum(std::span(frame).subspan(1), codec().mask()) != frame[0]) return nullptr;
  auto m = std::make_unique<Stock>();
  if (!m->ParseFromArray(frame.data() + 2, static_cast<int>(frame.size() - 2))) return nullptr;
  return m;
}

template <class Ours>
void encode_ours(benchmark::State& state, const Ours& m) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new vector on each pass, so its allocation and release are part of the measured time, as
    // in encode_stock.
    vp::Bytes f = codec().encode_frame(m);
    bytes += f.size();
    benchmark::DoNotOptimize(f.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <class Stock>
void encode_stock(benchmark::State& state, vp::MessageType type, const Stock& m) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    vp::Bytes f = stock_encode(type, m);
    bytes += f.size();
    benchmark::DoNotOptimize(f.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <class Ours>
void encode_reuse_ours(benchmark::State& state, const Ours& m) {
  // Lives outside the loop: clear keeps the capacity, so once the buffer has grown, later passes
  // write into the same memory.
  vp::Bytes out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    bytes += codec().append_frame(out, m);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <class Stock>
void encode_reuse_stock(benchmark::State& state, vp::MessageType type, const Stock& m) {
  vp::Bytes out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    bytes += stock_append(out, type, m);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Our decoder finds the record type from the frame itself, while decode_stock is told it as a
// template argument.
void decode_ours(benchmark::State& state, const vp::Bytes& frame) {
  for (auto _ : state) {
    vp::AnyMessage m = codec().decode_message(frame);
    // SkipWithError does not leave the loop body, so the line after it still runs and may only
    // read the pointer, not follow it.
    if (m.empty()) state.SkipWithError("frame did not decode");
    benchmark::DoNotOptimize(m.message.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

template <class Stock>
void decode_stock(benchmark::State& state, const vp::Bytes& frame) {
  for (auto _ : state) {
    auto m = stock_decode<Stock>(frame);
    if (!m) state.SkipWithError("frame did not decode");
    benchmark::DoNotOptimize(m.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

void register_all() {
  const Samples& s = samples();
  // Static because the benchmarks run after this function has returned, and so that the decode
  // lambdas can use the frames without a capture.
  static const vp::Bytes input_frame = codec().encode_frame(s.input);
  static const vp::Bytes update_frame = codec().encode_frame(s.update);
  static const vp::Bytes packed_frame = codec().encode_frame(s.packed);
  // The same 50 frames with their sizes in the other wire form. It serves the decode cases only.
  static const vp::Bytes packed_run = packed_run_frame(s.packed);

  // The two names of a pair must agree up to the last slash and end in /velmoran and /libprotobuf,
  // or print_ratios finds no partner. Capturing s by reference holds after the return because it
  // refers to the static object in samples().
  benchmark::RegisterBenchmark("encode/InputMsg/velmoran", [&](benchmark::State& st) { encode_ours(st, s.input); });
  benchmark::RegisterBenchmark("encode/InputMsg/libprotobuf",
                               [&](benchmark::State& st) { encode_stock(st, vp::MessageType::InputMsg, s.stock_input); });
  benchmark::RegisterBenchmark("encode/ReplicateUpdate/velmoran", [&](benchmark::State& st) { encode_ours(st, s.update); });
  benchmark::RegisterBenchmark("encode/ReplicateUpdate/libprotobuf", [&](benchmark::State& st) {
    encode_stock(st, vp::MessageType::ReplicateUpdate, s.stock_update);
  });
  benchmark::RegisterBenchmark("encode/PackedMessage50/velmoran", [&](benchmark::State& st) { encode_ours(st, s.packed); });
  benchmark::RegisterBenchmark("encode/PackedMessage50/libprotobuf", [&](benchmark::State& st) {
    encode_stock(st, vp::MessageType::PackedMessage, s.stock_packed);
  });

  benchmark::RegisterBenchmark("encode_reuse/InputMsg/velmoran",
                               [&](benchmark::State& st) { encode_reuse_ours(st, s.input); });
  benchmark::RegisterBenchmark("encode_reuse/InputMsg/libprotobuf", [&](benchmark::State& st) {
    encode_reuse_stock(st, vp::MessageType::InputMsg, s.stock_input);
  });
  benchmark::RegisterBenchmark("encode_reuse/ReplicateUpdate/velmoran",
                               [&](benchmark::State& st) { encode_reuse_ours(st, s.update); });
  benchmark::RegisterBenchmark("encode_reuse/ReplicateUpdate/libprotobuf", [&](benchmark::State& st) {
    encode_reuse_stock(st, vp::MessageType::ReplicateUpdate, s.stock_update);
  });
  benchmark::RegisterBenchmark("encode_reuse/PackedMessage50/velmoran",
                               [&](benchmark::State& st) { encode_reuse_ours(st, s.packed); });
  benchmark::RegisterBenchmark("encode_reuse/PackedMessage50/libprotobuf", [&](benchmark::State& st) {
    encode_reuse_stock(st, vp::MessageType::PackedMessage, s.stock_packed);
  });

  benchmark::RegisterBenchmark("decode/InputMsg/velmoran", [](benchmark::State& st) { decode_ours(st, input_frame); });
  benchmark::RegisterBenchmark("decode/InputMsg/libprotobuf",
                               [](benchmark::State& st) { decode_stock<::InputMsg>(st, input_frame); });
  benchmark::RegisterBenchmark("decode/ReplicateUpdate/velmoran", [](benchmark::State& st) { decode_ours(st, update_frame); });
  benchmark::RegisterBenchmark("decode/ReplicateUpdate/libprotobuf",
                               [](benchmark::State& st) { decode_stock<::ReplicateUpdate>(st, update_frame); });
  benchmark::RegisterBenchmark("decode/PackedMessage50/velmoran", [](benchmark::State& st) { decode_ours(st, packed_frame); });
  benchmark::RegisterBenchmark("decode/PackedMessage50/libprotobuf",
                               [](benchmark::State& st) { decode_stock<::PackedMessage>(st, packed_frame); });
  benchmark::RegisterBenchmark("decode/PackedMessage50PackedRun/velmoran",
                               [](benchmark::State& st) { decode_ours(st, packed_run); });
  benchmark::RegisterBenchmark("decode/PackedMessage50PackedRun/libprotobuf",
                               [](benchmark::State& st) { decode_stock<::PackedMessage>(st, packed_run); });
}

// Keeps each run's time to print the ratios after the console report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Aggregates such as mean or median are left out. A later run with the same name replaces
      // the earlier time.
      if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
  }
  // Starts from our entries and looks up the stock partner: encode/InputMsg/velmoran leads to
  // encode/InputMsg/libprotobuf, and 120 ns against our 40 ns prints 3.00x. A case whose partner
  // was filtered out is skipped, as is a time of zero, which cannot be divided by.
  void print_ratios() const {
    std::printf("\nstock libprotobuf time / our time (higher is better for ours):\n");
    for (const auto& [name, ours] : times_) {
      const auto slash = name.rfind("/velmoran");
      if (slash == std::string::npos) continue;
      const auto stock = times_.find(name.substr(0, slash) + "/libprotobuf");
      if (stock == times_.end() || ours <= 0) continue;
      std::printf("  %-28s %.2fx\n", name.substr(0, slash).c_str(), stock->second / ours);
    }
  }

 private:
  // Keyed by full benchmark name, so the ratios come out in alphabetical order, not in the order
  // of registration.
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argc and argv, and must run before the benchmarks do.
  benchmark::Initialize(&argc, argv);
  register_all();
  RatioReporter reporter;
  // Fills the reporter's times, so the ratios can only be printed after it returns.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  google::protobuf::ShutdownProtobufLibrary();
  return 0;
}
