// Sign plates: which label texts are taken and how they are cut, and which
// senders may relabel which plates.
#include "modules/environment/systems/plate_system.h"

#include <gtest/gtest.h>

#include <string>

#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::environment {
namespace {

// An absent label means the text is refused; an empty one is a valid label with nothing on it. The
// two must stay distinct, because a refused text leaves the plate as it is.
TEST(PlateText, TakesValidTextsUpTo512BytesCutToWholeCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::int32_t max_length;
    std::optional<std::string> label;
  };
  const std::string e_acute = "e\xCC\x81";  // e and a combining acute: one character
  // The limit of 512 counts bytes and refuses the text, while max_length counts characters and
  // cuts it: 513 letters are refused although 600 would be allowed. Cutting comes before the word
  // filter, so a listed word that only appears through the cut is masked too.
  const Case cases[] = {
      {"512 bytes, cut to the length", std::string(512, 'a'), 10, std::string(10, 'a')},
      {"512 bytes, all kept", std::string(512, 'a'), 600, std::string(512, 'a')},
      {"513 bytes", std::string(513, 'a'), 600, std::nullopt},
      {"a lone continuation byte", "ab\x80", 10, std::nullopt},
      {"a code point cut short", "ab\xE2\x82", 10, std::nullopt},
      {"a surrogate", "\xED\xA0\x80", 10, std::nullopt},
      {"two-byte letters", "h\xC3\xA9llo", 2, "h\xC3\xA9"},
      {"a combined character is not split", e_acute + "x", 1, e_acute},
      {"length 0", "text", 0, ""},
      {"negative length", "text", -3, ""},
      {"empty text", "", 5, ""},
      {"a listed word is masked", "no shit!", 20, "no ****!"},
      {"the cut text is filtered", "shitty", 4, "****"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(truncate_plate_text(c.text, c.max_length), c.label);
  }
}

// 1e12 is a valid number but does not fit 32 bits, so it counts as 0 like the rest. With a length
// of 0, each accepted text becomes an empty label.
TEST(PlateText, MaxLengthSettingCountsMissingInvalidAndNegativeAsZero) {
  struct Case {
    const char* json;
    std::int32_t expected;
  };
  const Case cases[] = {{R"({"plate": {"max_length": 40}})", 40},
                        {R"({"plate": {"max_length": -5}})", 0},
                        {R"({"plate": {"max_length": "long"}})", 0},
                        {R"({"plate": {"max_length": 1e12}})", 0},
                        {R"({})", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto config = Config::from_json_text(c.json);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(read_plate_max_length(*config), c.expected);
  }
}

// Two clients and one plate that belongs to the first. The length limit is 5, so the tests can see
// the cut in short texts.
struct PlateWorld {
  ecs::World world;
  PlateSystem system{5};
  ecs::Entity owner;
  ecs::Entity stranger;
  ecs::Entity plate;
  std::uint64_t plate_id = 0;

  PlateWorld() {
    // Must come first: it provides the component storages and the entity table that the lines
    // below use.
    ecs::ensure_access<PlateSystem>(world);
    owner = client();
    stranger = client();
    plate = world.create_entity();
    plate_id = 77;
    world.insert(plate, PlateComponent{});
    // This parent link is what makes the client the plate's owner; the stranger differs only in
    // not having it.
    world.insert(plate, hierarchy::ChildComponent{owner, {}});
    // Messages name the plate by id, so it must be in the table to be found. 77 is registered and
    // 78, used below, is not.
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), plate_id, plate);
    world.maintain();
  }

  ecs::Entity client() {
    const ecs::Entity e = world.create_entity();
    world.insert(e, network::NetworkComponent{});
    return e;
  }
  // Queues the message as if the client had sent it. Several calls before a run keep their order.
  void send(ecs::Entity from, std::uint64_t id, std::string text) {
    protos::InputSetLabel message;
    message.id = id;
    message.message = std::move(text);
    world.get_mut<network::NetworkComponent>(from)->received.push_back(protos::make_message(std::move(message)));
  }
  const PlateComponent& label() const { return *world.get<PlateComponent>(plate); }
};

// The limits apply to the text as sent: 512 bytes are cut to "zzzzz", but 513 bytes are refused
// outright, although the cut would have shortened them just the same.
TEST(PlateSystem, OnlyTheOwnerRelabelsALivePlate) {
  enum class Sender { Owner, Stranger };
  struct Case {
    const char* name;
    Sender sender;
    std::uint64_t id;
    std::string text;
    const char* label;  // nullptr: unchanged
  };
  const Case cases[] = {
      {"owner, cut to 5 characters", Sender::Owner, 77, "hello world", "hello"},
      {"owner, 512 bytes", Sender::Owner, 77, std::string(512, 'z'), "zzzzz"},
      {"owner, 513 bytes", Sender::Owner, 77, std::string(513, 'z'), nullptr},
      {"owner, invalid UTF-8", Sender::Owner, 77, "ab\xFF", nullptr},
      {"another player's plate", Sender::Stranger, 77, "mine now", nullptr},
      {"unknown id", Sender::Owner, 78, "hello", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, so a label set by an earlier row cannot hide a refusal.
    PlateWorld w;
    w.send(c.sender == Sender::Owner ? w.owner : w.stranger, c.id, c.text);
    w.system.run(w.world);
    if (c.label == nullptr) {
      EXPECT_EQ(w.label().label.value, "");
      // An untouched plate is recognised by is_setted, not by dirty, since a new plate already
      // starts dirty.
      EXPECT_FALSE(w.label().label.is_setted);
    } else {
      EXPECT_EQ(w.label().label.value, c.label);
      EXPECT_TRUE(w.label().label.is_setted);
      EXPECT_TRUE(w.label().label.dirty);
    }
  }
}

TEST(PlateSystem, ANewPlateIsEmptyChangedButNotSet) {
  const PlateComponent plate;
  EXPECT_EQ(plate.label.value, "");
  EXPECT_TRUE(plate.label.dirty);
  EXPECT_FALSE(plate.label.is_setted);
}

// Messages are handled in the order they arrived, and the refused one in the middle neither clears
// the label nor stops the one after it.
TEST(PlateSystem, LaterLabelsOfOneTickWin) {
  PlateWorld w;
  w.send(w.owner, 77, "first");
  w.send(w.owner, 77, std::string(513, 'x'));
  w.send(w.owner, 77, "last");
  w.system.run(w.world);
  EXPECT_EQ(w.label().label.value, "last");
}

}  // namespace
}  // namespace velmoran::modules::environment
