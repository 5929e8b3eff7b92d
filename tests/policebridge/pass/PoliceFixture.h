#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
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
  void ShowHeld(const QStringList& lines) override { held = lines; }

  QString status = QStringLiteral("<none>");
  bool alarm = false;
  int restored = 0;
  std::vector<int> beeps;
  int total = 0;
  int minutes = 2;
  int intervalMs = 10'000;
  bool timerOn = false;
  QStringList log;
  QStringList held;
};

// One table of a police database: rows as column -> text (date-time columns from
// "yyyy-mm-dd hh:nn:ss", whole-number columns from digits); a column left out is null.
using Cells = std::map<std::string, std::string>;
struct TableRows {
  std::string table;
  std::vector<Cells> rows;
};

// What the take-up leaves in the hotel, row by row.
struct HotelState {
  // client: "ClName|certID|birthday|provinceID|SAccount|ISRZ|ISToday|PoliceID|certificate|addr",
  // null as "-"
  std::vector<std::string> guests;
  std::vector<std::string> links;       // clientHis: "SAccount:ClName"
  std::vector<std::string> guestLists;  // Sorder: "SAccount:AllClientName/ydjNum" of those listed
  std::vector<std::string> logLines;    // logText: "logname@SAccountA"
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
    return MakePass(kind, sink_, std::move(policeID));
  }
  // A pass that hands its registrations to `sink` (the real take-up, say).
  PolicePass MakePass(int kind, RegistrationSink& sink,
                      QString policeID = QStringLiteral("310101")) {
    PolicePassSettings settings{
        .policePath = folder_, .policeType = kind, .yssTime = "04:00", .policeID = policeID};
    return PolicePass(*hotel_, serverClock_, localClock_, host_, sink, settings);
  }

  // Writes the police database `file` with the tables given, in the layouts the police programs
  // give them; a text longer than its column widens the column, as other versions of the
  // programs have it.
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
      std::vector<testing_support::JetColumn> columns = layout->columns;
      for (auto& column : columns) {
        for (const Cells& cells : t.rows) {
          auto it = cells.find(column.name);
          if (it != cells.end() && column.type == testing_support::JetType::Text)
            column.length = std::max(column.length, int(QString::fromStdString(it->second).size()));
        }
      }
      const int id = writer.AddTable(layout->table, columns);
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

  // The hotel of the take-up: police rooms 101, 102, 103, 201, 301 and 305 are hotel rooms of
  // the same numbers with stays S101 ... S305 in the house; police room 109 is room 109, which
  // has no stay. 张三 and 冯一 are known guests of the old stay S700, out of the house.
  // Police document kind 14 is the hotel's "3".
  void SeedHotel() {
    Admin().Exec(
        "insert into Police (PoliceRoomNO, RoomNO) select r, r from unnest(array['101', '102', "
        "'103', '109', '201', '301', '305']) r");
    Admin().Exec(
        "insert into Sorder (SAccount, State, RoomNO) select 'S' || r, 'I', r from "
        "unnest(array['101', '102', '103', '201', '301', '305']) r");
    Admin().Exec("insert into Sorder (SAccount, State, RoomNO) values ('S700', 'O', '700')");
    Admin().Exec("insert into certificate (PLID, certificate) values ('14', '3')");
    Admin().Exec(
        "insert into client (ClName, certID, SAccount, RoomNO, ISRZ, IsHis, ISToday, PoliceID) "
        "values ('张三', '310101198001150011', 'S700', '700', 0, 1, 0, 'OLD'), "
        "('冯一', '440101199001010011', 'S700', '700', 0, 1, 0, 'OLD')");
    Admin().Exec("insert into clientHis (SAccount, clientID) select 'S700', clientID from client");
  }

  HotelState Hotel() {
    return {
        Rows("select concat_ws('|', ClName, coalesce(certID, '-'), coalesce(birthday::text, '-'), "
             "coalesce(provinceID, '-'), SAccount, ISRZ, ISToday, coalesce(PoliceID, '-'), "
             "certificate, coalesce(addr, '-')) from client order by clientID"),
        Rows("select h.SAccount || ':' || c.ClName from clientHis h join client c using "
             "(clientID) order by h.SAccount, c.clientID"),
        Rows("select SAccount || ':' || AllClientName || '/' || ydjNum from Sorder where "
             "AllClientName is not null order by SAccount"),
        Rows("select logname || '@' || SAccountA from logText order by AutoID"),
    };
  }
  std::vector<std::string> Rows(const std::string& sql) {
    auto rows = Admin().Query(sql);
    std::vector<std::string> texts;
    for (int i = 0; i < rows.RowCount(); ++i) texts.push_back(rows.Field(i, 0).Text());
    return texts;
  }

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
