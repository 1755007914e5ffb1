// The frame codec: checksum, type byte and body, and every frame that must
// yield no message; batching of frames into PackedMessage.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>

#include "core/argconfig/config.h"
#include "hex.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/packed.h"
#include "modules/network/protos/settings.h"

namespace velmoran::protos {
namespace frame_codec_cases {

using test::hex;

std::uint8_t bundled_frame_mask() {
  std::ifstream in("../settings/server.json");
  std::stringstream text;
  text << in.rdbuf();
  auto config = Config::from_json_text(text.str(), "settings/server.json");
  EXPECT_TRUE(config.has_value());
  auto mask = read_frame_mask(*config);
  EXPECT_TRUE(mask.has_value()) << (mask ? "" : mask.error());
  return mask.value_or(0);
}

class FrameCodecTest : public ::testing::Test {
 protected:
  const FrameCodec codec{bundled_frame_mask()};

  // A frame with a correct checksum around the given type byte and body.
  Bytes frame(std::uint8_t type, const Bytes& body = {}) const {
    Bytes f{0, type};
    f.insert(f.end(), body.begin(), body.end());
    codec.seal(f);
    return f;
  }
};

TEST(FrameMaskSetting, RejectsValuesOutsideAByte) {
  for (const char* json : {R"({"network":{"frame_mask":256}})", R"({"network":{"frame_mask":-1}})", R"({})"}) {
    auto config = Config::from_json_text(json);
    ASSERT_TRUE(config.has_value());
    EXPECT_FALSE(read_frame_mask(*config).has_value()) << json;
  }
  auto config = Config::from_json_text(R"({"network":{"frame_mask":255}})");
  EXPECT_EQ(read_frame_mask(*config).value_or(0), 255);
}

TEST_F(FrameCodecTest, ChecksumIsTheMaskedSumOfEveryByteAfterIt) {
  const std::uint8_t m = codec.mask();
  const Bytes bytes = hex("5A 08 FF 01");
  const unsigned expected = static_cast<std::uint8_t>((0x5A ^ m) + (0x08 ^ m) + (0xFF ^ m) + (0x01 ^ m));
  EXPECT_EQ(frame_checksum(bytes, m), expected);

  // Bytes whose masked values add up to 256 wrap to a checksum of 0.
  const Bytes wrapping{static_cast<std::uint8_t>(0x80 ^ m), static_cast<std::uint8_t>(0x80 ^ m)};
  EXPECT_EQ(frame_checksum(wrapping, m), 0);
}

TEST_F(FrameCodecTest, ChecksumMatchesAPlainSumAtEveryLength) {
  // Lengths around the 8-, 16- and 64-byte steps of the fast sums, where the wide one starts, and past 1,024 bytes.
  Bytes bytes(2100);
  std::uint32_t seed = 12345;
  for (std::uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  for (const std::uint8_t mask : {std::uint8_t{0}, codec.mask(), std::uint8_t{0xFF}}) {
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 24u, 31u, 63u, 64u, 65u, 79u, 88u, 255u, 256u,
                          300u, 1023u, 1024u, 1025u, 1031u, 2048u, 2100u}) {
      unsigned plain = 0;
      for (std::size_t i = 0; i < n; ++i) plain += static_cast<std::uint8_t>(bytes[i] ^ mask);
      EXPECT_EQ(frame_checksum(std::span(bytes).first(n), mask), static_cast<std::uint8_t>(plain))
          << "length " << n << " mask " << int(mask);
    }
  }
}

TEST_F(FrameCodecTest, FramesThatYieldNoMessage) {
  Ping ping;
  ping.time = 1234567;
  const Bytes good = codec.encode_frame(ping);
  Bytes bad_checksum = good;
  bad_checksum[0] ^= 1;

  const struct {
    const char* what;
    Bytes frame;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0x12}},
      {"checksum mismatch", bad_checksum},
      {"type 225", frame(225)},
      {"type 255 with a body", frame(255, hex("08 01"))},
      {"body cut inside a varint", frame(90, hex("08 80"))},
      {"declared field with another wire type", frame(93, hex("08 01"))},
      {"string with invalid UTF-8", frame(93, hex("0A 01 FF"))},
      {"field number 0", frame(90, hex("00 01"))},
      {"wire type 7", frame(90, hex("0F"))},
  };
  for (const auto& c : cases) {
    const AnyMessage m = codec.decode_message(c.frame);
    EXPECT_EQ(m.type, MessageType::None) << c.what;
    EXPECT_EQ(m.message, nullptr) << c.what;
  }
  for (int type = 225; type <= 255; ++type) {
    EXPECT_TRUE(codec.decode_message(frame(static_cast<std::uint8_t>(type))).empty()) << type;
  }
}

TEST_F(FrameCodecTest, TwoByteFrameIsTheDefaultRecordOfItsType) {
  const AnyMessage m = codec.decode_message(frame(90));
  ASSERT_EQ(m.type, MessageType::Ping);
  ASSERT_NE(m.as<Ping>(), nullptr);
  EXPECT_EQ(m.as<Ping>()->time, 0);
  EXPECT_EQ(m.as<ServerKicked>(), nullptr);

  const Bytes encoded = codec.encode_message(make_message(Ping{}));
  EXPECT_EQ(encoded, frame(90));
  EXPECT_EQ(encoded.size(), 2u);
  // Without a record, written over a longer frame: the two bytes alone.
  Bytes reused(40, 0xEE);
  codec.encode_message(AnyMessage{MessageType::Ping, nullptr}, reused);
  EXPECT_EQ(reused, frame(90));
  EXPECT_EQ(codec.decode_message(frame(224)).type, MessageType::BytesValue);
}

TEST_F(FrameCodecTest, EveryChangedByteFailsTheChecksumButSwapsDoNot) {
  TeamChatMessage chat;
  chat.id = 77;
  chat.nickname = "nick";
  chat.message = "hello there";
  const Bytes good = codec.encode_frame(chat);
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bytes changed = good;
    changed[i] ^= 0x10;
    EXPECT_TRUE(codec.decode_message(changed).empty()) << "byte " << i;
  }
  // Exchanging two body bytes keeps the sum; the frame is then judged by its body.
  Bytes swapped = good;
  std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
  EXPECT_EQ(frame_checksum(std::span(swapped).subspan(1), codec.mask()), swapped[0]);
  const AnyMessage m = codec.decode_message(swapped);
  ASSERT_NE(m.as<TeamChatMessage>(), nullptr);
  EXPECT_EQ(m.as<TeamChatMessage>()->message, "hello theer");
}

TEST_F(FrameCodecTest, LargeBodyIsEncodedWhole) {
  ConfigurationFile big;
  big.configType = ConfigurationFile::ConfigType::ENTITIES;
  big.data.resize(20000);
  std::iota(big.data.begin(), big.data.end(), std::uint8_t{0});
  const Bytes body = big.serialize();
  ASSERT_GT(body.size(), 8192u);

  const Bytes f = codec.encode_frame(big);
  ASSERT_EQ(f.size(), body.size() + 2);
  EXPECT_EQ(f[1], 127);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), f.begin() + 2));
  const AnyMessage back = codec.decode_message(f);
  ASSERT_NE(back.as<ConfigurationFile>(), nullptr);
  EXPECT_EQ(*back.as<ConfigurationFile>(), big);
}

TEST_F(FrameCodecTest, RoundTripsRecordsOfSeveralShapes) {
  ReplicateUpdate update;
  update.id = 991;
  for (int i = 0; i < 3; ++i) {
    HealthComponentRepl health;
    health.health = 10.0f * static_cast<float>(i);
    update.messages.emplace_back().msg = codec.encode_frame(health);
  }
  ReplicateUpdate empty_element;
  empty_element.messages.emplace_back();

  TeamChatMessage chat;
  chat.id = 1;
  chat.nickname = "Zoë";
  chat.primary_color_idx = -2.25f;
  chat.message = "gg";

  std::vector<AnyMessage> messages;
  messages.push_back(make_message(update));
  messages.push_back(make_message(empty_element));
  messages.push_back(make_message(chat));
  messages.push_back(make_message(InputMsg{}));
  // Written over the previous frame, each is the frame encode_message returns.
  Bytes reused(64, 0xEE);
  for (AnyMessage& original : messages) {
    const MessageType type = original.type;
    const std::unique_ptr<ProtoMessage> copy = original.message->clone();
    codec.encode_message(original, reused);
    const Bytes f = codec.encode_message(std::move(original));
    EXPECT_EQ(reused, f) << message_type_name(type);
    const AnyMessage back = codec.decode_message(f);
    ASSERT_EQ(back.type, type) << message_type_name(type);
    EXPECT_TRUE(back.message->equals(*copy)) << back.message->debug_string() << " vs\n" << copy->debug_string();
  }
}

// Records of several sizes and shapes, encoded into one buffer that already
// holds bytes: each frame lands after what is there, byte for byte the frame
// encode_frame returns, and the bytes before it stay untouched.
TEST_F(FrameCodecTest, AppendedFramesEqualReturnedFrames) {
  ConfigurationFile big;
  big.data.resize(9000, 0xA5);
  TeamChatMessage chat;
  chat.nickname = "Zoë";
  chat.message = "gg";
  ReplicateUpdate update;
  update.id = 7;
  update.messages.emplace_back().msg = codec.encode_frame(chat);

  const std::vector<const ProtoMessage*> records = {&chat, &update, &big, &chat};
  const std::vector<MessageType> types = {MessageType::TeamChatMessage, MessageType::ReplicateUpdate,
                                          MessageType::ConfigurationFile, MessageType::TeamChatMessage};
  Bytes out{1, 2, 3};
  Bytes expected = out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Bytes f = codec.encode_frame(types[i], *records[i]);
    EXPECT_EQ(codec.append_frame(out, types[i], *records[i]), f.size()) << i;
    expected.insert(expected.end(), f.begin(), f.end());
    ASSERT_EQ(out, expected) << i;
  }
  // A record with every field at its default is the two-byte frame.
  EXPECT_EQ(codec.append_frame(out, InputMsg{}), 2u);
  EXPECT_EQ(out.back(), static_cast<std::uint8_t>(MessageType::InputMsg));
}

// Encoding straight into a batch gives the batch that copying frames in gives,
// including where it closes.
TEST_F(FrameCodecTest, MessagesEncodedIntoABatchEqualCopiedFrames) {
  ConfigurationFile file;
  file.data.resize(1500, 7);
  HealthComponentRepl health;
  health.health = 3.5f;

  PackedBatch copied;
  PackedBatch encoded;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(encoded.add_message(codec, health), copied.add_frame(codec.encode_frame(health))) << i;
    EXPECT_EQ(encoded.add_message(codec, file), copied.add_frame(codec.encode_frame(file))) << i;
  }
  EXPECT_GT(encoded.byte_size(), PackedBatch::kFlushBytes);
  EXPECT_EQ(encoded.frame_count(), copied.frame_count());
  EXPECT_EQ(encoded.take_frame(codec), copied.take_frame(codec));
}

TEST_F(FrameCodecTest, BatchesCloseOnlyPastTheFlushMark) {
  PackedBatch batch;
  EXPECT_TRUE(batch.empty());
  // Frames of exactly 1024 bytes: the fourth reaches 4096, which does not close the batch.
  ConfigurationFile file;
  file.data.resize(1024 - 2 - 3);  // frame = checksum + type + tag + 2-byte length + data
  const Bytes f = codec.encode_frame(file);
  ASSERT_EQ(f.size(), 1024u);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(batch.add_frame(f)) << i;
  EXPECT_EQ(batch.byte_size(), 4096u);
  EXPECT_TRUE(batch.add_frame(frame(90)));  // 4098 bytes: close, the small frame included

  const Bytes packed_frame = batch.take_frame(codec);
  EXPECT_TRUE(batch.empty());
  const AnyMessage m = codec.decode_message(packed_frame);
  const PackedMessage* packed = m.as<PackedMessage>();
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->sizes, (std::vector<std::uint32_t>{1024, 1024, 1024, 1024, 2}));
  ASSERT_EQ(packed->message.size(), 4098u);

  // Cutting `message` by `sizes` gives back frames that decode on their own.
  std::size_t offset = 0;
  for (const std::uint32_t size : packed->sizes) {
    const AnyMessage inner = codec.decode_message(std::span(packed->message).subspan(offset, size));
    EXPECT_FALSE(inner.empty());
    offset += size;
  }
}

// None stands for "no message" and is never written into a frame: asking for
// it is a caller error, stopped in debug builds and answered with nothing
// (no bytes, no batch entry) otherwise.
TEST_F(FrameCodecTest, NoneIsNeverWrittenIntoAFrame) {
  const Ping ping;
  struct Case {
    const char* name;
    std::function<Bytes()> encode;
    Bytes expected;
  };
  const Case cases[] = {
      {"encode_message without a record", [&] { return codec.encode_message(MessageType::None, nullptr); }, {}},
      {"encode_message with a record",
       [&] { return codec.encode_message(MessageType::None, std::make_unique<Ping>()); }, {}},
      {"encode_message of an empty pair", [&] { return codec.encode_message(AnyMessage{}); }, {}},
      {"encode_frame", [&] { return codec.encode_frame(MessageType::None, ping); }, {}},
      {"append_frame leaves the buffer as it was",
       [&] {
         Bytes out{0xAA};
         if (codec.append_frame(out, MessageType::None, ping) != 0) out.push_back(0xEE);
         return out;
       },
       {0xAA}},
      {"a batch takes no frame",
       [&] {
         PackedBatch batch;
         batch.add_message(codec, MessageType::None, ping);
         return Bytes{static_cast<std::uint8_t>(batch.frame_count()), static_cast<std::uint8_t>(batch.byte_size())};
       },
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes result = c.expected;  // what a debug build leaves: there the call stops a child process
    EXPECT_DEBUG_DEATH(result = c.encode(), "MessageType::None");
    EXPECT_EQ(result, c.expected);
  }
}

// A record whose writer and size computation disagree is a defect of the
// message code: every writer stops the process rather than send or keep it.
class MisSizedRecord final : public ProtoMessage {
 public:
  const MessageDescriptor& descriptor() const override {
    static constexpr MessageDescriptor kDescriptor{"MisSizedRecord", "test", {}};
    return kDescriptor;
  }
  TypeIdentity type_identity() const override { return &kTypeTag; }
  std::size_t compute_size() const override {
    cached_size_ = 3;
    return 3;
  }
  std::uint8_t* write_body(std::uint8_t* p) const override {
    *p++ = 0x08;  // one byte of the three it announced
    return p;
  }
  bool merge_from(Reader&) override { return false; }
  void clear() override {}
  void render_text(TextPrinter&) const override {}
  std::unique_ptr<ProtoMessage> clone() const override { return std::make_unique<MisSizedRecord>(); }
  bool equals(const ProtoMessage&) const override { return false; }

 private:
  static constexpr char kTypeTag = 0;
};

TEST(FrameCodecDeathTest, WritersCheckTheWrittenLength) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FrameCodec codec{0};
  const MisSizedRecord record;
  EXPECT_DEATH(codec.encode_frame(MessageType::Ping, record), "wrote 1 bytes for a computed size of 3");
  EXPECT_DEATH(
      {
        Bytes out;
        record.serialize_append(out);
      },
      "MisSizedRecord wrote 1 bytes for a computed size of 3");
  EXPECT_DEATH(record.serialize(), "MisSizedRecord wrote 1 bytes for a computed size of 3");
}

}  // namespace frame_codec_cases
}  // namespace velmoran::protos
