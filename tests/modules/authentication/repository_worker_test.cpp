// The repository worker thread: order of answers, counting, retries, the
// bounded queue and the shutdown.
#include "modules/authentication/repository_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "libs/backend_client/fake_backend.h"
#include "modules/authentication/store_fixture.h"
#include "modules/authentication/systems/auth.h"
#include "modules/authentication/user_entities.h"
#include "utils/thread_name.h"

namespace velmoran::modules::authentication {
namespace repository_worker_cases {

using backend::BackendError;

class RepositoryWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::fresh_temp_dir("velmoran_worker_"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  RepositoryWorkerOptions options() {
    RepositoryWorkerOptions o;
    o.store = testing::store_options(dir_, "http://127.0.0.1:9");
    o.chart = chart_;
    o.retry_delay = std::chrono::milliseconds(1);
    return o;
  }

  std::unique_ptr<RepositoryWorker> start(RepositoryWorkerOptions o) {
    auto worker = RepositoryWorker::start(std::move(o));
    EXPECT_TRUE(worker.has_value()) << (worker ? "" : worker.error());
    return worker ? std::move(*worker) : nullptr;
  }

  // Every answer received until the channel closes (the worker has ended).
  static std::vector<RepositoryResponse> drain(RepositoryWorker& worker) {
    std::vector<RepositoryResponse> out;
    while (true) {
      auto received = worker.answers().try_recv();
      if (received.status == async::RecvStatus::Closed) return out;
      if (received.has_item()) out.push_back(std::move(*received.item));
    }
  }

  std::int64_t chart_count(std::string_view key) {
    std::lock_guard lock(chart_->mutex);
    auto it = chart_->chart.current.find(std::string(key));
    return it == chart_->chart.current.end() ? 0 : it->second;
  }

  std::filesystem::path dir_;
  charter::ChartHandle chart_ = charter::charter_new(std::chrono::hours(1), 4);
};

TEST_F(RepositoryWorkerTest, AnswersInOrderCountsKindsAndClosesTheStoreAtShutdown) {
  auto worker = start(options());
  ASSERT_NE(worker, nullptr);
  const auto sender = worker->sender();
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(sender.send(request::Ping{std::to_string(i)}), SendStatus::sent);
    if (i % 10 == 0) {
      ASSERT_EQ(sender.send(request::UnlockRecipe{"guest:none", "s", 1}), SendStatus::sent);
    }
  }
  worker->stop();
  EXPECT_EQ(sender.send(request::Ping{"late"}), SendStatus::closed);

  const auto answers = drain(*worker);
  ASSERT_EQ(answers.size(), 40u) << "queued requests are finished before the worker ends";
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(std::get<response::Pong>(answers[i]).text, std::to_string(i));
  }
  EXPECT_EQ(chart_count("Ping"), 40);
  EXPECT_EQ(chart_count("UnlockRecipe"), 4) << "counted even without an answer";
  EXPECT_EQ(chart_count("error"), 0);
  // The last connection's close removes the write-ahead log.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "data.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data.sqlite-wal"));
}

TEST_F(RepositoryWorkerTest, RetriesUpToTenAttemptsOnItsOwnNamedThread) {
  struct Seen {
    std::mutex mutex;
    std::vector<bool> may_retry;
    std::vector<std::string> threads;
  };
  auto seen = std::make_shared<Seen>();
  auto o = options();
  o.handler = [seen](backend::SqliteLocalClient&, const RepositoryRequest& request, bool may_retry) -> RepositoryResult {
    std::lock_guard lock(seen->mutex);
    seen->threads.push_back(current_thread_name());
    const auto& ping = std::get<request::Ping>(request);
    if (ping.text == "never") {
      seen->may_retry.push_back(may_retry);
      if (may_retry) return RetryRequest{BackendError::transport_status(503)};
      return NoAnswer{};
    }
    if (ping.text == "third" && seen->threads.size() < 3) return RetryRequest{BackendError::transport_status(502)};
    return RepositoryResponse{response::Pong{ping.text}};
  };
  auto worker = start(std::move(o));
  ASSERT_NE(worker, nullptr);
  worker->sender().send(request::Ping{"third"});
  worker->sender().send(request::Ping{"never"});
  worker->sender().send(request::Ping{"after"});
  worker->stop();

  const auto answers = drain(*worker);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(std::get<response::Pong>(answers[0]).text, "third");
  EXPECT_EQ(std::get<response::Pong>(answers[1]).text, "after");
  std::vector<bool> expected(9, true);
  expected.push_back(false);
  EXPECT_EQ(seen->may_retry, expected);
  EXPECT_EQ(chart_count("error"), 2 + 9);
  EXPECT_EQ(chart_count("Ping"), 3) << "one count per request, not per attempt";
  for (const auto& name : seen->threads) EXPECT_EQ(name, kRepositoryThreadName);
}

TEST_F(RepositoryWorkerTest, ShutdownGivesQueuedRequestsOnlyTheDrainLimit) {
  auto gate = std::make_shared<std::promise<void>>();
  auto released = gate->get_future().share();
  auto o = options();
  o.drain_limit = std::chrono::milliseconds(50);
  o.handler = [released](backend::SqliteLocalClient&, const RepositoryRequest& request, bool) -> RepositoryResult {
    released.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return RepositoryResponse{response::Pong{std::get<request::Ping>(request).text}};
  };
  auto worker = start(std::move(o));
  ASSERT_NE(worker, nullptr);
  for (int i = 0; i < 100; ++i) worker->sender().send(request::Ping{std::to_string(i)});
  std::thread release([gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gate->set_value();
  });
  worker->stop();
  release.join();

  const auto answers = drain(*worker);
  EXPECT_GE(answers.size(), 1u);
  EXPECT_LT(answers.size(), 100u) << "requests past the drain limit are dropped";
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(std::get<response::Pong>(answers[i]).text, std::to_string(i));
  }
}

request::Authenticate vk_sign_in(const std::string& viewer) {
  request::Authenticate login;
  login.uid = "request-" + viewer;
  login.user.id = viewer;
  login.user.provider = "vkontakte";
  login.user.name = "viewer " + viewer;
  return login;
}

// A backend that never answers holds one sign-in's fetch when the server
// stops, with another sign-in and the saves of players who left queued behind
// it: the fetch is given up at once, the queued sign-in skipped, and every
// save is written, in order, well within the drain limit.
TEST_F(RepositoryWorkerTest, AStalledBackendFetchCostsTheQueuedSavesNothingAtShutdown) {
  backend::testing::FakeBackend stalled({200, "", true});
  auto o = options();
  o.store = testing::store_options(dir_, stalled.base_address());
  o.store.fetch_timeout = std::chrono::hours(1);  // only giving up ends the fetch
  o.drain_limit = std::chrono::seconds(20);
  auto worker = start(std::move(o));
  ASSERT_NE(worker, nullptr);
  const auto sender = worker->sender();
  sender.send(vk_sign_in("1"));
  while (stalled.last_request_line().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sender.send(vk_sign_in("2"));
  sender.send(request::SetUserEntity{"vkontakte:a", "t", "saved", "first", {}});
  sender.send(request::SetUserEntity{"vkontakte:b", "t", "saved", "kept", {}});
  sender.send(request::SetUserEntity{"vkontakte:a", "t", "saved", "second", {}});
  sender.send(request::DeleteUserEntity{"vkontakte:b", "t", "saved_eu-1"});

  const auto stopping = std::chrono::steady_clock::now();
  worker->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(20)) << "ended inside the drain limit";

  const auto answers = drain(*worker);
  ASSERT_EQ(answers.size(), 4u) << "the fetch under way answers, the queued sign-in does not";
  EXPECT_EQ(std::get<response::Authenticated>(answers[0]).uid, "request-1");
  EXPECT_EQ(std::get<response::Authenticated>(answers[0]).account.state, OutcomeState::empty);
  for (std::size_t i = 1; i < answers.size(); ++i) EXPECT_TRUE(std::holds_alternative<response::UserEntitySaved>(answers[i]));
  EXPECT_EQ(chart_count("Authenticate"), 1);

  auto store = backend::open_local_store(testing::store_options(dir_, stalled.base_address()));
  ASSERT_TRUE(store.has_value()) << store.error();
  auto a = get_user_entity(**store, "vkontakte:a", "saved");
  auto b = get_user_entity(**store, "vkontakte:b", "saved");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, "second") << "the saves are written in the order they were sent";
  EXPECT_EQ(*b, "kept");
}

TEST_F(RepositoryWorkerTest, AStoreThatCannotOpenFailsTheStart) {
  auto o = options();
  o.store.path = (dir_ / "missing" / "dir" / "data.sqlite").string();
  auto worker = RepositoryWorker::start(std::move(o));
  ASSERT_FALSE(worker.has_value());
  EXPECT_NE(worker.error().find("data.sqlite"), std::string::npos) << worker.error();
}

TEST_F(RepositoryWorkerTest, AStoreFileThatIsNoDatabaseFailsOnceItsOpeningEnds) {
  // The file opens, its journal cannot be set: start_opening answers at the
  // open of the file, and the error comes with the end of the opening.
  { std::ofstream(dir_ / "data.sqlite") << std::string(4096, 'x'); }
  auto opening = RepositoryWorker::start_opening(options());
  ASSERT_TRUE(opening.has_value()) << opening.error();
  const auto error = (*opening)->wait_until_open();
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("not a database"), std::string::npos) << *error;
  EXPECT_EQ((*opening)->wait_until_open(), error) << "asked again, the same answer";
  const RepositoryStoreOpening held{std::move(*opening), "./data.sqlite"};
  EXPECT_EQ(await_repository_store(held), "Can't open the local store \"./data.sqlite\": " + *error);

  auto started = RepositoryWorker::start(options());
  ASSERT_FALSE(started.has_value()) << "start waits for the whole opening";
  EXPECT_EQ(started.error(), *error);
}

TEST_F(RepositoryWorkerTest, AnOpeningStoreServesTheRequestsSentMeanwhile) {
  auto opening = RepositoryWorker::start_opening(options());
  ASSERT_TRUE(opening.has_value()) << opening.error();
  const std::shared_ptr<RepositoryWorker> worker = std::move(*opening);
  ASSERT_EQ(worker->sender().send(request::Ping{"early"}), SendStatus::sent);
  EXPECT_EQ(await_repository_store(RepositoryStoreOpening{worker, "./data.sqlite"}), std::nullopt);
  for (int i = 0; i < 2000; ++i) {
    auto received = worker->answers().try_recv();
    if (received.has_item()) {
      EXPECT_EQ(std::get<response::Pong>(*received.item).text, "early");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "the request sent while the store opened got no answer";
}

TEST(RepositoryQueue, AFullQueueRefusesASendAtOnce) {
  RepositoryQueue queue;
  for (std::size_t i = 0; i < kRepositoryQueueCapacity; ++i) {
    ASSERT_EQ(queue.push(request::LogAuth{}), SendStatus::sent) << i;
  }
  EXPECT_EQ(queue.push(request::Ping{"one too many"}), SendStatus::full);
  ASSERT_TRUE(queue.pop().has_value());
  EXPECT_EQ(queue.push(request::Ping{"room again"}), SendStatus::sent);
  EXPECT_EQ(queue.size(), kRepositoryQueueCapacity);

  queue.close(std::chrono::steady_clock::now() + std::chrono::hours(1));
  EXPECT_EQ(queue.push(request::Ping{"closed"}), SendStatus::closed);
  EXPECT_TRUE(queue.pop().has_value()) << "queued requests stay takeable until the deadline";
  EXPECT_EQ(queue.discard(), kRepositoryQueueCapacity - 1);
  EXPECT_FALSE(queue.pop().has_value());
}

// A system's refused requests wait in its backlog and reach the worker first,
// in the order they were made; a closed queue drops them.
TEST(RepositoryBacklog, RefusedRequestsGoFirstInOrderAndAClosedQueueDropsThem) {
  auto queue = std::make_shared<RepositoryQueue>(2);
  const RepositorySender sender(queue);
  RepositoryBacklog backlog;
  EXPECT_EQ(backlog.send(sender, request::Ping{"a"}), SendStatus::sent);
  EXPECT_EQ(backlog.send(sender, request::Ping{"b"}), SendStatus::sent);
  EXPECT_EQ(backlog.send(sender, request::Ping{"c"}), SendStatus::full);
  EXPECT_EQ(backlog.size(), 1u);

  const auto text_of = [&] {
    auto next = queue->pop();
    return next ? std::get<request::Ping>(*next).text : std::string("(none)");
  };
  EXPECT_EQ(text_of(), "a");
  // Room for one: the waiting "c" goes before the new "d", which waits.
  EXPECT_EQ(backlog.send(sender, request::Ping{"d"}), SendStatus::full);
  EXPECT_EQ(backlog.size(), 1u);
  EXPECT_EQ(text_of(), "b");
  EXPECT_EQ(text_of(), "c");
  backlog.flush(sender);
  EXPECT_TRUE(backlog.empty());
  EXPECT_EQ(text_of(), "d");

  ASSERT_EQ(backlog.send(sender, request::Ping{"e"}), SendStatus::sent);
  ASSERT_EQ(backlog.send(sender, request::Ping{"f"}), SendStatus::sent);
  ASSERT_EQ(backlog.send(sender, request::Ping{"g"}), SendStatus::full);
  queue->close(std::chrono::steady_clock::now());
  backlog.flush(sender);
  EXPECT_TRUE(backlog.empty()) << "a closed queue never takes them";
  EXPECT_EQ(RepositoryBacklog{}.send(RepositorySender{}, request::Ping{"h"}), SendStatus::closed);
}

}  // namespace repository_worker_cases
}  // namespace velmoran::modules::authentication
