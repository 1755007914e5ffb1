#pragma once
// One local store per test suite (opening derives a key, which is slow), with
// the private data served by a fake backend on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "backend_client/local_store.h"
#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"

namespace velmoran::modules::authentication::testing {

inline constexpr const char* kDataSecret = "data-secret";

inline std::filesystem::path fresh_temp_dir(const std::string& prefix) {
  auto dir = std::filesystem::temp_directory_path() /
             (prefix + std::to_string(std::random_device{}()) + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

inline backend::LocalStoreOptions store_options(const std::filesystem::path& dir, const std::string& backend) {
  backend::LocalStoreOptions options;
  options.path = (dir / "data.sqlite").string();
  options.backend_address = backend;
  options.store_secret = "store-secret";
  options.private_data_secret = kDataSecret;
  options.fetch_timeout = std::chrono::milliseconds(5000);
  options.busy_timeout = std::chrono::milliseconds(50);
  return options;
}

class StoreSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fresh_temp_dir("velmoran_auth_");
    backend_ = std::make_unique<backend::testing::FakeBackend>();
    backend_->set_reply({200, backend::signed_answer("{}", kDataSecret), false, {}});
    auto opened = backend::open_local_store(store_options(dir_, backend_->base_address()));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    client_ = std::move(*opened);
  }
  static void TearDownTestSuite() {
    client_.reset();
    backend_.reset();
    std::filesystem::remove_all(dir_);
  }

  static inline std::filesystem::path dir_;
  static inline std::unique_ptr<backend::testing::FakeBackend> backend_;
  static inline std::unique_ptr<backend::SqliteLocalClient> client_;
};

}  // namespace velmoran::modules::authentication::testing
