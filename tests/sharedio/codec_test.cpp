#include "sharedio/codec.h"

#include <gtest/gtest.h>

#include <deque>

namespace velmoran::sharedio {
namespace {

// A stream that takes at most what its script allows per write.
class ScriptedStream final : public FramedStream {
 public:
  struct Step {
    std::size_t accept = 0;       // bytes taken
    std::error_code error;        // or this error
  };
  std::deque<Step> steps;
  std::vector<std::uint8_t> written;
  int writes = 0;
  int wake_registrations = 0;
  Writability writability = Writability::Ready;

  Writability poll_writable(const Waker&) override { return writability; }
  std::size_t write(std::span<const std::uint8_t> bytes, std::error_code& error) override {
    ++writes;
    Step step = steps.empty() ? Step{bytes.size(), {}} : steps.front();
    if (!steps.empty()) steps.pop_front();
    error = step.error;
    if (error) return 0;
    const std::size_t n = std::min(step.accept, bytes.size());
    written.insert(written.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }
  void wake_when_writable(const Waker&) override { ++wake_registrations; }
};

struct Fixture {
  FramedWriter writer;
  ScriptedStream* stream;
  Fixture() {
    auto s = std::make_unique<ScriptedStream>();
    stream = s.get();
    writer.stream = std::move(s);
  }
};

TEST(CodecFlushTest, EmptyBufferIsDoneWithoutTouchingTheStream) {
  Fixture f;
  f.stream->writability = Writability::NotNow;
  EXPECT_EQ(codec_flush(f.writer, {}).status, FlushStatus::Done);
  EXPECT_EQ(f.stream->writes, 0);
}

TEST(CodecFlushTest, PartialWritesKeepTheRestInOrderAcrossFlushes) {
  Fixture f;
  f.writer.write_buffer = {1, 2, 3, 4, 5, 6, 7};
  f.stream->steps = {{3, {}}, {0, std::make_error_code(std::errc::operation_would_block)}, {2, {}}, {9, {}}};
  auto first = codec_flush(f.writer, [] {});
  EXPECT_EQ(first.status, FlushStatus::NotFinished);
  EXPECT_EQ(f.stream->wake_registrations, 1);
  EXPECT_EQ(f.writer.write_buffer, (std::vector<std::uint8_t>{4, 5, 6, 7}));
  EXPECT_EQ(codec_flush(f.writer, [] {}).status, FlushStatus::Done);
  EXPECT_TRUE(f.writer.write_buffer.empty());
  EXPECT_EQ(f.stream->written, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(CodecFlushTest, ZeroByteWritesAndErrorsFailWithTheBytesKept) {
  struct Case {
    ScriptedStream::Step step;
    std::error_code expected;
  };
  const std::vector<Case> cases = {
      {{0, {}}, make_error_code(CodecError::WriteZero)},
      {{0, std::make_error_code(std::errc::broken_pipe)}, std::make_error_code(std::errc::broken_pipe)},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.writer.write_buffer = {9, 8, 7};
    f.stream->steps = {{1, {}}, c.step};
    auto outcome = codec_flush(f.writer, {});
    EXPECT_EQ(outcome.status, FlushStatus::Failed);
    EXPECT_EQ(outcome.error, c.expected);
    EXPECT_EQ(f.writer.write_buffer, (std::vector<std::uint8_t>{8, 7}));
    EXPECT_EQ(f.stream->writes, 2) << "no spinning on a zero-byte write";
  }
}

TEST(CodecFlushTest, StreamNotWritableOrShuttingDown) {
  Fixture f;
  f.writer.write_buffer = {1};
  f.stream->writability = Writability::NotNow;
  EXPECT_EQ(codec_flush(f.writer, {}).status, FlushStatus::NotFinished);
  f.stream->writability = Writability::ShuttingDown;
  auto outcome = codec_flush(f.writer, {});
  EXPECT_EQ(outcome.status, FlushStatus::Failed);
  EXPECT_EQ(outcome.error, make_error_code(CodecError::RuntimeShuttingDown));
  EXPECT_EQ(f.stream->writes, 0);
}

}  // namespace
}  // namespace velmoran::sharedio
