#pragma once

#include <memory>
#include <string>

#include "db/Database.h"

namespace testing_support {

// A fresh hotel database for one test, cloned from the template that the test command built
// from db/ (ziduvev_template), and dropped again at the end. The cluster is the one the PG*
// environment variables name.
class TestDatabase {
 public:
  TestDatabase();
  // A clone of another template of the test command (such as guestcard_template).
  explicit TestDatabase(const std::string& templateName);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& Name() const { return name_; }
  // libpq connection text for this database over the local socket.
  std::string ConnInfo() const;
  // A second connection for checks beside the code under test.
  platform::Database& Admin() { return *admin_; }

 private:
  std::string name_;
  std::unique_ptr<platform::Database> admin_;
};

// The template's name; TEST_TEMPLATE_DB overrides it.
std::string TemplateName();

}  // namespace testing_support
