#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "WaitFor.h"

namespace testing_support {

namespace {

platform::Database& Maintenance() {
  static platform::Database db("dbname=postgres");
  if (!db.IsOpen()) db.Open();
  return db;
}

}  // namespace

std::string TemplateName() {
  const char* name = std::getenv("TEST_TEMPLATE_DB");
  return name && *name ? name : "ziduvev_template";
}

TestDatabase::TestDatabase() : TestDatabase(TemplateName()) {}

TestDatabase::TestDatabase(const std::string& templateName) {
  if (!std::getenv("PGHOST")) {
    ADD_FAILURE() << "PGHOST is not set: run the tests through scripts/test";
    throw std::runtime_error("no test cluster");
  }
  static std::atomic<int> counter{0};
  name_ = "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  auto& m = Maintenance();
  m.Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  // The template is only read; several tests may clone it at once ("source database is being
  // accessed by other users": another clone is starting), so try again until the limit.
  const auto end = std::chrono::steady_clock::now() + kEventLimit;
  for (;;) {
    try {
      m.Exec("CREATE DATABASE " + name_ + " TEMPLATE " + templateName + " STRATEGY FILE_COPY");
      break;
    } catch (const platform::DbError& e) {
      if (e.SqlState() != "55006" || std::chrono::steady_clock::now() >= end) throw;
      usleep(50'000);
    }
  }
  admin_ = std::make_unique<platform::Database>(ConnInfo());
  admin_->Open();
}

TestDatabase::~TestDatabase() {
  admin_.reset();
  try {
    Maintenance().Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (...) {
  }
}

std::string TestDatabase::ConnInfo() const {
  return "dbname=" + name_;
}

}  // namespace testing_support
