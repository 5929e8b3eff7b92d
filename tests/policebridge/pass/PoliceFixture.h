#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "JetWriter.h"
#include "PolicePass.h"
#include "PolicePassHost.h"
#include "RecordingSink.h"
#include "StoreLayouts.h"
#include "TestDatabase.h"

namespace vosk::police::testing {

// Records what a pass does to the window.
class RecordingHost : public PolicePassHost {
 public:
  void SetStatus(const QString& text) override { status = text; }
  void SetStoreAlarm(bool on) override { alarm = on; }
  void RestoreWindow() override { ++restored; }
  void Beep(int durationMs) override { beeps.push_back(durationMs); }
  int TotalCount() const override { return total; }
  void AddToTotal(int guests) override { total += guests; }
  int IntervalMinutes() const override { return minutes; }
  void SetPassIntervalMs(int ms) override { intervalMs = ms; }
  void SetPassTimerOn(bool on) override { timerOn = on; }
  void Log(const QString& line) override { log << line; }

  QString status = QStringLiteral("<none>");
  bool alarm = false;
  int restored = 0;
  std::vector<int> beeps;
  int total = 0;
  int minutes = 2;
  int intervalMs = 10'000;
  bool timerOn = false;
  QStringList log;
};

// One table of a police database: rows as column -> text (date-time columns from
// "yyyy-mm-dd hh:nn:ss", whole-number columns from digits); a column left out is null.
using Cells = std::map<std::string, std::string>;
struct TableRows {
  std::string table;
  std::vector<Cells> rows;
};

// A hotel database (server and computer clock at 2024-05-01 12:00:07, PoliceID "310101"), a
// police folder written by the test, and a pass over it.
class PoliceFixture : public ::testing::Test {
 protected:
  PoliceFixture() {
    Admin().Exec("delete from sysinfo where sysname like 'Police%'");
    SetSetting("PoliceLastMa", "00000");
    SetSetting("PoliceLastWJMa", "0000");
    folder_ = dir_.path().toStdString() + "/police/";
    QDir().mkpath(QString::fromStdString(folder_));
    hotel_ = std::make_unique<platform::Database>(tdb_.ConnInfo());
    hotel_->Open();
  }

  PolicePass MakePass(int kind, QString policeID = QStringLiteral("310101")) {
    PolicePassSettings settings{
        .policePath = folder_, .policeType = kind, .yssTime = "04:00", .policeID = policeID};
    return PolicePass(*hotel_, serverClock_, localClock_, host_, sink_, settings);
  }

  // Writes the police database `file` with the tables given, in the layouts the police programs
  // give them.
  void WriteStore(const std::string& file, const std::vector<TableRows>& tables,
                  const std::string& password = {}) {
    testing_support::JetOptions options;
    options.password = password;
    testing_support::JetWriter writer(options);
    for (const TableRows& t : tables) {
      const testing_support::AccessLayout* layout = nullptr;
      for (const auto& l : Layouts())
        if (l.table == t.table) layout = &l;
      ASSERT_NE(layout, nullptr) << t.table;
      const int id = writer.AddTable(layout->table, layout->columns);
      for (const Cells& cells : t.rows) {
        std::vector<platform::store::Value> values;
        for (const auto& column : layout->columns) {
          auto it = cells.find(column.name);
          if (it == cells.end()) {
            values.emplace_back();
          } else if (column.type == testing_support::JetType::DateTime) {
            values.push_back(platform::store::Value::Date(*platform::DateTime::Parse(it->second)));
          } else if (column.type == testing_support::JetType::Long) {
            values.push_back(platform::store::Value::Long(std::stoll(it->second)));
          } else {
            values.push_back(platform::store::Value::Text(it->second));
          }
        }
        writer.AddRow(id, values);
      }
    }
    writer.Save(folder_ + file);
  }

  static const std::vector<testing_support::AccessLayout>& Layouts() {
    static const auto layouts = testing_support::AccessLayouts();
    return layouts;
  }

  void SetSetting(const std::string& name, const std::string& value) {
    Admin().Exec("delete from sysinfo where sysname = $1", {name});
    Admin().Exec("insert into sysinfo (sysname, sysdes) values ($1, $2)", {name, value});
  }
  std::string Setting(const std::string& name) {
    auto rows = Admin().Query("select sysdes from sysinfo where sysname = $1", {name});
    return rows.RowCount() ? rows.Field(0, 0).Text() : "<none>";
  }

  platform::Database& Admin() { return tdb_.Admin(); }

  testing_support::TestDatabase tdb_;
  QTemporaryDir dir_;
  std::string folder_;
  std::unique_ptr<platform::Database> hotel_;
  testing_support::FakeClock serverClock_{platform::DateTime(2024, 5, 1, 12, 0, 7)};
  testing_support::FakeClock localClock_{platform::DateTime(2024, 5, 1, 12, 0, 7)};
  RecordingHost host_;
  RecordingSink sink_;
};

}  // namespace vosk::police::testing
