#include "modules/spatial/spatial_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "support/memory_log_capture.h"

namespace velmoran::modules::spatial {
namespace spatial_hash_cases {

struct TestEntity {
  std::uint32_t id = 0;
  friend bool operator==(TestEntity, TestEntity) = default;
};
std::string debug_string(TestEntity e) { return "Entity(" + std::to_string(e.id) + ")"; }
struct TestEntityHash {
  std::size_t operator()(TestEntity e) const { return e.id; }
};

using Hash = SpatialHashGenericFlatten<TestEntity, TestEntityHash>;

Hash service_hash() { return spatial_hash_new<TestEntity, TestEntityHash>(20, 1000, 10, 50, 50); }

std::set<std::uint32_t> ids(const std::vector<TestEntity>& v) {
  std::set<std::uint32_t> s;
  for (auto e : v) s.insert(e.id);
  return s;
}

TEST(SpatialHash, ChunkOfPositionUsesTheCeilingAndClampsAtTheBorder) {
  struct Case {
    Vec2 p;
    ChunkCoord chunk;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}},          {{0.1f, 0}, {1, 0}},        {{20, 20}, {1, 1}},
      {{20.01f, 0}, {2, 0}},     {{-500, 5000}, {0, 49}},    {{960, 960.01f}, {48, 49}},
      {{-0.0001f, 40}, {0, 2}},  {{NAN, INFINITY}, {0, 49}}, {{-INFINITY, 1e30f}, {0, 49}},
  };
  const Hash h = service_hash();
  for (const auto& c : cases) {
    EXPECT_EQ(h.chunk_of(c.p), c.chunk) << c.p.x << "," << c.p.y;
  }
}

TEST(SpatialHash, QueryCoversTheSquareOfChunksAroundTheCentre) {
  Hash h = service_hash();
  // One entity in each chunk of the lower-left 4 x 4 corner and one far away.
  std::uint32_t next = 1;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) h.insert({next++}, {x * 20.0f - 10.0f, y * 20.0f - 10.0f});
  h.insert({99}, {900, 900});
  auto chunk_ids = [&](std::initializer_list<std::pair<int, int>> chunks) {
    std::set<std::uint32_t> s;
    for (auto [x, y] : chunks) s.insert(static_cast<std::uint32_t>(x * 4 + y + 1));
    return s;
  };

  struct Case {
    const char* what;
    Vec2 center;
    float radius;
    std::set<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"radius 0: centre chunk only", {30, 30}, 0, chunk_ids({{2, 2}})},
      {"radius 0.5: 3 x 3", {30, 30}, 0.5f, chunk_ids({{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}})},
      {"radius 0.5 at the border is cut", {0, 0}, 0.5f, chunk_ids({{0, 0}, {0, 1}, {1, 0}, {1, 1}})},
      {"origin radius 20: chunks 0 and 1", {0, 0}, 20, chunk_ids({{0, 0}, {0, 1}, {1, 0}, {1, 1}})},
      {"negative radius", {30, 30}, -0.5f, {}},
      {"NaN radius: centre chunk only", {30, 30}, NAN, chunk_ids({{2, 2}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(h.query(c.center, c.radius)), c.expected) << c.what;
  }
  const auto everything = h.query({500, 500}, INFINITY);
  EXPECT_EQ(everything.size(), 17u) << "a huge radius covers the whole grid, nothing twice";
}

// The chunks of a box: each bound is included, so a position on a chunk's
// upper edge stays in that chunk and the next one starts just above it.
TEST(SpatialHash, BoxBlockHoldsTheChunkOfEveryPositionInTheBox) {
  using Block = Hash::ChunkBlock;
  struct Case {
    const char* what;
    Vec2 low;
    Vec2 high;
    Block expected;  // x0, x1, y0, y1 (upper ends excluded)
  };
  const Case cases[] = {
      {"inside one chunk", {21, 21}, {39, 39}, {2, 3, 2, 3}},
      {"upper edge belongs to the lower chunk", {21, 21}, {40, 40}, {2, 3, 2, 3}},
      {"just past the edge reaches the next chunk", {21, 21}, {40.01f, 21}, {2, 4, 2, 3}},
      {"across a corner", {39, 39}, {41, 41}, {2, 4, 2, 4}},
      {"a point", {30, 30}, {30, 30}, {2, 3, 2, 3}},
      {"clamped at both borders", {-100, -5}, {5000, 0}, {0, 50, 0, 1}},
      {"low above high", {30, 30}, {29, 31}, {}},
      {"NaN bound", {NAN, 30}, {31, 31}, {}},
  };
  const Hash h = service_hash();
  for (const auto& c : cases) {
    const Block b = h.box_block(c.low, c.high);
    EXPECT_EQ((std::array{b.x0, b.x1, b.y0, b.y1}),
              (std::array{c.expected.x0, c.expected.x1, c.expected.y0, c.expected.y1}))
        << c.what;
  }

  std::mt19937 rng(5);
  std::uniform_real_distribution<float> anywhere(-20.0f, 1020.0f);
  std::uniform_real_distribution<float> share(0.0f, 1.0f);
  for (int i = 0; i < 2000; ++i) {
    const Vec2 a{anywhere(rng), anywhere(rng)};
    const Vec2 b{anywhere(rng), anywhere(rng)};
    const Vec2 low{std::min(a.x, b.x), std::min(a.y, b.y)};
    const Vec2 high{std::max(a.x, b.x), std::max(a.y, b.y)};
    const Vec2 p{low.x + (high.x - low.x) * share(rng), low.y + (high.y - low.y) * share(rng)};
    const Block block = h.box_block(low, high);
    const ChunkCoord c = h.chunk_of(p);
    ASSERT_TRUE(c.x >= block.x0 && c.x < block.x1 && c.y >= block.y0 && c.y < block.y1)
        << p.x << "," << p.y << " in [" << low.x << "," << high.x << "] x [" << low.y << "," << high.y << "]";
  }
}

TEST(SpatialHash, MovesChangeChunksOnlyWhenTheChunkChanges) {
  Hash h = service_hash();
  const TestEntity e{7};
  h.insert(e, {5, 5});
  EXPECT_EQ(h.registered_chunk(e), (ChunkCoord{1, 1}));

  h.update(e, {15, 15});
  EXPECT_EQ(h.registered_chunk(e), (ChunkCoord{1, 1}));
  EXPECT_EQ(h.chunk({1, 1}).count(e), 1u);

  h.update(e, {25, 5});
  EXPECT_EQ(h.registered_chunk(e), (ChunkCoord{2, 1}));
  EXPECT_EQ(h.chunk({1, 1}).count(e), 0u);
  EXPECT_EQ(h.chunk({2, 1}).count(e), 1u);

  h.update(e, {-40, -40});  // outside the map: border chunk
  EXPECT_EQ(h.registered_chunk(e), (ChunkCoord{0, 0}));

  h.update({8}, {25, 5});  // unregistered: nothing happens
  EXPECT_FALSE(h.registered_chunk({8}));
  EXPECT_EQ(h.chunk_entries(), 1u);
}

TEST(SpatialHash, RegisteringAgainMovesInsteadOfDuplicating) {
  Hash h = service_hash();
  h.insert({1}, {5, 5});
  h.insert({1}, {105, 5});
  EXPECT_EQ(h.registered_count(), 1u);
  EXPECT_EQ(h.chunk_entries(), 1u);
  EXPECT_EQ(h.registered_chunk({1}), (ChunkCoord{6, 1}));
}

TEST(SpatialHash, RemovingTwiceWarnsAndChangesNothing) {
  Hash h = service_hash();
  h.insert({3}, {5, 5});
  h.insert({4}, {5, 5});
  testing::MemoryLogCapture log;
  h.remove({3});
  EXPECT_TRUE(log.contains("Entity removed from the hash: Entity(3)"));
  h.remove({3});
  EXPECT_TRUE(log.contains("[warning] Try to remove unexisting entity: Entity(3)"));
  EXPECT_EQ(h.registered_count(), 1u);
  EXPECT_EQ(ids(h.query({5, 5}, 0)), (std::set<std::uint32_t>{4}));
}

TEST(SpatialHash, ChunksMatchAModelThroughMovesAndRemovalsInTheMiddleOfAChunk) {
  // Many entities crowd a few chunks, so removals and moves keep taking
  // entities out of the middle of a chunk and the chunk's last one moves up.
  Hash h = service_hash();
  std::map<std::uint32_t, ChunkCoord> model;
  std::mt19937 random(11);
  std::uniform_int_distribution<std::uint32_t> pick_entity(1, 24);
  std::uniform_int_distribution<int> pick_op(0, 3);
  std::uniform_real_distribution<float> pick_spot(0.5f, 59.5f);  // chunks 1..3 on each axis
  for (int step = 0; step < 2000; ++step) {
    const TestEntity e{pick_entity(random)};
    const Vec2 at{pick_spot(random), pick_spot(random)};
    switch (pick_op(random)) {
      case 0:
      case 1:
        h.insert(e, at);  // a new entity, or registered again: moved
        model[e.id] = h.chunk_of(at);
        break;
      case 2:
        h.update(e, at);
        if (model.count(e.id)) model[e.id] = h.chunk_of(at);
        break;
      default:
        if (model.erase(e.id)) h.remove(e);
        break;
    }
    ASSERT_EQ(h.registered_count(), model.size()) << "step " << step;
    ASSERT_EQ(h.chunk_entries(), model.size()) << "step " << step;
    for (std::uint32_t id = 1; id <= 24; ++id) {
      const auto it = model.find(id);
      ASSERT_EQ(h.registered_chunk({id}), it == model.end() ? std::nullopt : std::optional(it->second))
          << "step " << step << " entity " << id;
    }
    for (std::size_t x = 1; x <= 3; ++x) {
      for (std::size_t y = 1; y <= 3; ++y) {
        std::set<std::uint32_t> expected;
        for (const auto& [id, c] : model) {
          if (c == ChunkCoord{x, y}) expected.insert(id);
        }
        const auto chunk = h.chunk({x, y});
        ASSERT_EQ(ids({chunk.begin(), chunk.end()}), expected) << "step " << step;
        ASSERT_EQ(chunk.size(), expected.size()) << "step " << step << ": an entity listed twice";
      }
    }
  }
}

TEST(SpatialHash, DistanceFilterKeepsStrictlyCloserLiveEntitiesInOrder) {
  std::vector<TestEntity> list{{1}, {2}, {3}, {4}, {5}};
  const std::map<std::uint32_t, Vec2> positions{{1, {3, 4}}, {2, {2.9f, 4}}, {4, {0, -4.99f}}, {5, {0, 0}}};
  collect_spatial_pairs(list, Vec2{0, 0}, 5.0f, [&](TestEntity e) -> std::optional<Vec2> {
    auto it = positions.find(e.id);
    if (it == positions.end()) return std::nullopt;  // dead or without transform
    return it->second;
  });
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, 2u);  // 1 is exactly at the radius
  EXPECT_EQ(list[1].id, 4u);
  EXPECT_EQ(list[2].id, 5u);
}

}  // namespace spatial_hash_cases
}  // namespace velmoran::modules::spatial
