// The reward and storage-chest records read strictly: every text that does
// not hold exactly the record is refused whole.
#include "modules/authentication/reward_records.h"

#include <gtest/gtest.h>

namespace velmoran::modules::authentication {
namespace reward_record_cases {

TEST(RewardRecords, CoinAndItemPayloadsReadOnlyWholeRecords) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> coins;  // none: refused
  };
  const Case coin_cases[] = {
      {R"({"count": 5})", 5},
      {"[5]", 5},
      {R"( {"other": [1, {"x": null}], "count": 250} )", 250},
      {R"({"count": -7})", -7},  // read; the reward system refuses it
      {R"({"count": 9223372036854775807})", INT64_MAX},
      {R"({"count": 9223372036854775808})", std::nullopt},
      {R"({"count": 5.0})", std::nullopt},
      {R"({"count": 5e0})", std::nullopt},
      {R"({"count": "5"})", std::nullopt},
      {R"({"count": 5, "count": 5})", std::nullopt},
      {R"({"count": 5} x)", std::nullopt},
      {R"({})", std::nullopt},
      {"[5, 6]", std::nullopt},
      {"5", std::nullopt},
  };
  for (const Case& c : coin_cases) {
    auto read = read_coin_reward(c.text);
    if (c.coins) {
      ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error();
      EXPECT_EQ(read->count, *c.coins) << c.text;
    } else {
      EXPECT_FALSE(read.has_value()) << c.text;
    }
  }

  auto item = read_item_reward(R"({"count": 3, "id": 1})");
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->id, 1);
  EXPECT_EQ(item->count, 3);
  item = read_item_reward("[13, 40]");
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->id, 13);
  EXPECT_EQ(item->count, 40);
  auto missing = read_item_reward(R"({"id": 1})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("missing field `count`"), std::string::npos) << missing.error();
  EXPECT_FALSE(read_item_reward("[1]").has_value());
  EXPECT_FALSE(read_item_reward("{}").has_value());
}

TEST(RewardRecords, NotificationsAndQuestMaps) {
  auto notify = read_reward_user_notify(R"({"uid": "guest:7", "extra": {"a": 1}})");
  ASSERT_TRUE(notify.has_value());
  EXPECT_EQ(notify->uid, "guest:7");
  EXPECT_EQ(read_reward_user_notify(R"(["guest:8"])")->uid, "guest:8");
  for (const char* refused : {R"({"UID": "x"})", R"({"uid": 7})", R"({"uid": "x"}})", R"("x")", ""}) {
    EXPECT_FALSE(read_reward_user_notify(refused).has_value()) << refused;
  }

  auto quest = read_quest_reward(R"({"coin": 50, "sword": 1, "coin": 60, "nothing": -3})");
  ASSERT_TRUE(quest.has_value());
  EXPECT_EQ(quest->size(), 3u);
  EXPECT_EQ(quest->at("coin"), 60) << "a repeated name keeps its last value";
  EXPECT_EQ(quest->at("nothing"), -3);
  for (const char* refused : {R"({"coin": 2147483648})", R"({"coin": 1.5})", R"([["coin", 5]])", R"({"coin": 5},)"}) {
    EXPECT_FALSE(read_quest_reward(refused).has_value()) << refused;
  }
}

TEST(ChestDataRecord, WritesCompactAndReadsOnlyTheSevenValueShape) {
  ChestData data;
  data.items.push_back(ChestItem{2, 13, 5, -1, std::nullopt, std::nullopt, "u"});
  data.items.push_back(ChestItem{29, 1, 1, 150, "1a2b3c4d", "guest:1", "id \"q\""});
  const std::string text = write_chest_data(data);
  EXPECT_EQ(text, R"({"items":[[2,13,5,-1,null,null,"u"],[29,1,1,150,"1a2b3c4d","guest:1","id \"q\""]]})");
  EXPECT_EQ(write_chest_data(ChestData{}), R"({"items":[]})");
  auto back = read_chest_data(text);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, data);

  struct Case {
    const char* text;
    bool reads;
  };
  const Case cases[] = {
      {R"({"items":[]})", true},
      {R"( { "note": 1, "items" : [ [0, 1, 2, -1, null, null, "a"] ] } )", true},
      {R"([[[0,1,2,-1,null,null,"a"]]])", true},
      {R"({})", false},
      {R"({"items":[], "items":[]})", false},
      {R"({"items":[[0,1,2,-1,null,null]]})", false},
      {R"({"items":[[0,1,2,-1,null,null,"a",3]]})", false},
      {R"({"items":[[-1,1,2,-1,null,null,"a"]]})", false},
      {R"({"items":[[0,1,2,2147483648,null,null,"a"]]})", false},
      {R"({"items":[[0,1,2,-1,5,null,"a"]]})", false},
      {R"({"items":[[0,1,2,-1,null,null,null]]})", false},
      {R"({"items":[[0,1.0,2,-1,null,null,"a"]]})", false},
      {R"({"items":{}})", false},
      {R"({"items":[]} [])", false},
      {"not json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(read_chest_data(c.text).has_value(), c.reads) << c.text;
}

}  // namespace reward_record_cases
}  // namespace velmoran::modules::authentication
