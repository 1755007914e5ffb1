#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "web_server/guards/ban_list.h"
#include "web_server/guards/manual_clock.h"

namespace velmoran::web_server {
namespace ban_list_cases {

using namespace std::chrono_literals;
using testing::ManualClock;

constexpr const char* kBase = "https://backend.example";
constexpr const char* kBanned = R"({"error":false,"code":0,"data":true})";
constexpr const char* kNotBanned = R"({"error":false,"code":0,"data":false})";

// A ban service answering from a script; counts and records the queries.
struct FakeService {
  std::mutex mutex;
  std::vector<std::string> urls;
  std::function<std::optional<std::string>(const std::string& url)> answer = [](const std::string&) {
    return std::optional<std::string>(kNotBanned);
  };

  BanQuery query() {
    return [this](const std::string& url) {
      {
        std::lock_guard lock(mutex);
        urls.push_back(url);
      }
      return answer(url);
    };
  }
  std::size_t queries() {
    std::lock_guard lock(mutex);
    return urls.size();
  }
};

TEST(AddressBanList, ReplyDecidesAndOnlyReadableRepliesAreKept) {
  struct Case {
    const char* name;
    std::optional<std::string> body;
    BanOutcome outcome;
  };
  const Case cases[] = {
      {"banned", kBanned, BanOutcome::Banned},
      {"not banned", kNotBanned, BanOutcome::NotBanned},
      {"error true, data false", R"({"error":true,"code":500,"data":false})", BanOutcome::NotBanned},
      {"error true, data true", R"({"error":true,"code":500,"data":true})", BanOutcome::Banned},
      {"array form", "[false,0,true]", BanOutcome::Banned},
      {"status 500 with a text body", "Internal Server Error", BanOutcome::Unknown},
      {"object without data", R"({"error":false,"code":0})", BanOutcome::Unknown},
      {"no response", std::nullopt, BanOutcome::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.answer = [&](const std::string&) { return c.body; };
    ManualClock clock;
    AddressBanList list(kBase, service.query(), clock.source());
    const bool readable = c.outcome != BanOutcome::Unknown;

    EXPECT_EQ(list.is_address_banned("203.0.113.7"), c.outcome);
    EXPECT_EQ(list.cached_entries(), readable ? 1u : 0u);
    EXPECT_EQ(list.is_address_banned("203.0.113.7"), c.outcome);
    // A kept answer saves the second query; an unreadable one is asked again.
    ASSERT_EQ(service.queries(), readable ? 1u : 2u);
    EXPECT_EQ(service.urls[0], "https://backend.example/content/public/get_address_banned?address=203.0.113.7");
  }
}

TEST(AddressBanList, AnswerLivesEighteenHundredSecondsFromItsStore) {
  FakeService service;
  ManualClock clock;
  // The service takes 5 s to answer: the entry's age counts from the store.
  service.answer = [&](const std::string&) {
    clock.advance(5s);
    return std::optional<std::string>(kBanned);
  };
  AddressBanList list(kBase, service.query(), clock.source());

  EXPECT_EQ(list.is_address_banned("2001:db8::7"), BanOutcome::Banned);
  EXPECT_EQ(service.queries(), 1u);
  clock.set(5s + 1800s - 1ns);
  EXPECT_EQ(list.is_address_banned("2001:db8::7"), BanOutcome::Banned);
  EXPECT_EQ(service.queries(), 1u);
  clock.set(5s + 1800s);
  service.answer = [](const std::string&) { return std::optional<std::string>(kNotBanned); };
  EXPECT_EQ(list.is_address_banned("2001:db8::7"), BanOutcome::NotBanned);
  EXPECT_EQ(service.queries(), 2u);
  EXPECT_EQ(service.urls[1], "https://backend.example/content/public/get_address_banned?address=2001:db8::7");
}

TEST(AddressBanList, FailureIsNotRememberedAndNextLookupAsksAgain) {
  FakeService service;
  ManualClock clock;
  int calls = 0;
  service.answer = [&](const std::string&) -> std::optional<std::string> {
    if (++calls == 1) throw std::runtime_error("service client failed");
    if (calls == 2) return std::nullopt;
    return std::string(kBanned);
  };
  AddressBanList list(kBase, service.query(), clock.source());
  EXPECT_EQ(list.is_address_banned("198.51.100.1"), BanOutcome::Unknown);
  EXPECT_EQ(list.is_address_banned("198.51.100.1"), BanOutcome::Unknown);
  EXPECT_EQ(list.is_address_banned("198.51.100.1"), BanOutcome::Banned);
  EXPECT_EQ(list.is_address_banned("198.51.100.1"), BanOutcome::Banned);
  EXPECT_EQ(service.queries(), 3u);

  AddressBanList without_client(kBase, BanQuery{}, clock.source());
  EXPECT_EQ(without_client.is_address_banned("198.51.100.1"), BanOutcome::Unknown);
}

TEST(AddressBanList, ConcurrentMissesEachQueryWithoutHoldingTheLock) {
  constexpr int kThreads = 4;
  FakeService service;
  std::mutex gate_mutex;
  std::condition_variable gate;
  int inside = 0;
  // Every query waits until all of them are under way, which only happens
  // when no lookup holds the cache lock during its query.
  service.answer = [&](const std::string&) -> std::optional<std::string> {
    std::unique_lock lock(gate_mutex);
    ++inside;
    gate.notify_all();
    if (!gate.wait_for(lock, 10s, [&] { return inside == kThreads; })) return std::nullopt;
    return std::string(kBanned);
  };
  AddressBanList list(kBase, service.query());
  std::vector<BanOutcome> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { outcomes[t] = list.is_address_banned("192.0.2.44"); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(service.queries(), static_cast<std::size_t>(kThreads));
  for (const auto outcome : outcomes) EXPECT_EQ(outcome, BanOutcome::Banned);
  EXPECT_EQ(list.cached_entries(), 1u);
}

TEST(AddressBanList, CacheIsBoundedOldestFirst) {
  FakeService service;
  ManualClock clock;
  AddressBanList list(kBase, service.query(), clock.source(), 3);
  const char* addresses[] = {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4"};
  for (int i = 0; i < 4; ++i) {
    clock.set(std::chrono::seconds(i));
    EXPECT_EQ(list.is_address_banned(addresses[i]), BanOutcome::NotBanned);
  }
  EXPECT_EQ(list.cached_entries(), 3u);
  EXPECT_EQ(service.queries(), 4u);
  list.is_address_banned("192.0.2.2");  // kept
  EXPECT_EQ(service.queries(), 4u);
  list.is_address_banned("192.0.2.1");  // the oldest made room
  EXPECT_EQ(service.queries(), 5u);

  // Expired entries leave when the next answer is stored: all three held now
  // were stored at 3 s at the latest, so only the new one stays.
  clock.set(3s + 1800s);
  list.is_address_banned("192.0.2.9");
  EXPECT_EQ(list.cached_entries(), 1u);
}

}  // namespace ban_list_cases
}  // namespace velmoran::web_server
