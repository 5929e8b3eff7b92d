// Benchmark (not a test): writes an Access file of call rows in the layout of call source 1,
// scans it through the store layer with that source's filter, and runs mdb-export on the same
// file. Each reader runs as a fresh child process so that its wall time and peak memory are its
// own. Usage: store_scan_benchmark [rows] (default 100000).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "JetWriter.h"
#include "store/Store.h"

// The current environment, passed to every spawned child.
extern char** environ;

namespace {

using namespace platform::store;
using platform::DateTime;
using testing_support::JetColumn;
using testing_support::JetType;
using testing_support::JetWriter;

// The scan keeps rows from the day before this date onward, that is from 2007-03-19.
const DateTime kLastTime(2007, 3, 20, 8, 15, 0);

// Writes rows spaced 97 seconds apart from 2007-01-01. With the default 100000 rows, only rows
// from about n = 68587 fall on or after 2007-03-19.
void WriteCalls(const std::filesystem::path& file, int rows) {
  JetWriter writer;
  const int table = writer.AddTable("bill", {{"phone", JetType::Text, 10},
                                             {"startdate", JetType::DateTime},
                                             {"starttime", JetType::DateTime},
                                             {"Dialnumber", JetType::Text, 30},
                                             {"Duration", JetType::Text, 8},
                                             {"charge", JetType::Money},
                                             {"typecode", JetType::Integer}});
  for (int n = 0; n < rows; ++n) {
    // The 64-bit literal keeps n * 97000 ms from overflowing int for large row counts.
    const DateTime start = DateTime(2007, 1, 1).AddMilliseconds(n * 97000LL);
    char duration[16];
    // Gives minutes n % 60 and seconds (n * 7) % 60, so n = 9 gives "00:09:03".
    std::snprintf(duration, sizeof duration, "00:%02d:%02d", n % 60, (n * 7) % 60);
    // The phone cycles through 8001 to 8400, and the start time is stored as a time of day on
    // 1899-12-30. The Integer typecode runs 0 to 7, so the NotIn filter drops 3 of every 8 rows.
    writer.AddRow(table,
                  {Value::Text(std::to_string(8001 + n % 400)), Value::Date(start.Date()),
                   Value::Date(DateTime(1899, 12, 30).AddMilliseconds(start.TimeOfDay().count())),
                   Value::Text("0215555" + std::to_string(n)), Value::Text(duration),
                   Value::Currency(Money{(n % 50) * 5000LL}), Value::Long(n % 8)});
  }
  writer.Save(file);
}

// The scan that source 1 makes with the "no special numbers" setting on.
int Scan(const std::filesystem::path& file) {
  auto store = OpenAccessStore(file);
  const Filter filter = Filter::Compare("startdate", CompareOp::GreaterOrEqual,
                                        Value::Date(kLastTime.Date().AddDays(-1))) &&
                        Filter::NotIn("typecode", {Value::Long(3), Value::Long(4), Value::Long(7)});
  std::size_t bytes = 0;
  const std::size_t rows = store->Scan(
      {"bill", {"phone", "startdate", "starttime", "Dialnumber", "Duration", "charge"}, filter},
      [&](const Row& row) {
        // The indexes follow the projected column order, so 0 is phone and 3 is Dialnumber;
        // summing lengths makes the scan touch the decoded text.
        bytes += row[0].AsText().size() + row[3].AsText().size();
        return true;
      });
  std::printf("%zu %zu\n", rows, bytes);
  return 0;
}

struct Run {
  double seconds = 0;
  long peakKb = 0;
  int status = 0;
};

// Spawns args[0], searched on PATH, with stdout sent to the output file, then waits for it. The
// time covers spawn through exit. wait4 reports the child's own peak resident size (ru_maxrss, in
// kilobytes on Linux).
Run Measure(const std::vector<std::string>& args, const char* output) {
  std::vector<char*> argv;
  // The argv pointers point into args, which stays alive until the child has been spawned.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto begin = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Run run;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    // On spawn failure, status -1 marks the run as failed and the time and peak stay at zero.
    run.status = -1;
    return run;
  }
  struct rusage usage {};
  wait4(pid, &run.status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  run.peakKb = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  // The --scan and --write modes are how this binary runs itself as a measured child.
  if (argc == 3 && std::string(argv[1]) == "--scan") return Scan(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--write") {
    WriteCalls(argv[2], std::atoi(argv[3]));
    return 0;
  }
  // atoi returns 0 for a non-numeric argument, which writes an empty table.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const auto dir =
      std::filesystem::temp_directory_path() / ("vosk-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "bill.mdb";
  const auto small = dir / "small.mdb";
  // A child peak memory starts from its parent's, so the files are written by children and
  // this process stays small.
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  Measure({self, "--write", file.string(), std::to_string(rows)}, "/dev/null");
  // A file with a tenth of the rows shows how the scan's peak memory grows with the row count.
  Measure({self, "--write", small.string(), std::to_string(rows / 10)}, "/dev/null");
  std::printf("file: %d call rows, %.1f MB\n", rows,
              static_cast<double>(std::filesystem::file_size(file)) / 1e6);

  const std::string out = (dir / "out.txt").string();
  const std::string devnull = "/dev/null";
  // Each round writes out.txt again, so the line read at the end comes from the last round.
  for (int round = 0; round < 3; ++round) {
    const Run ours = Measure({self, "--scan", file.string()}, out.c_str());
    const Run oursSmall = Measure({self, "--scan", small.string()}, devnull.c_str());
    // The same file is exported by the external mdb-export tool, with its output discarded, as the
    // comparison.
    const Run theirs = Measure({"mdb-export", file.string(), "bill"}, devnull.c_str());
    std::printf(
        "round %d: store scan %.3f s (%.0f rows/s), peak %ld KB (%d rows: %ld KB); "
        "mdb-export %.3f s (%.0f rows/s), peak %ld KB%s\n",
        round + 1, ours.seconds, rows / ours.seconds, ours.peakKb, rows / 10, oursSmall.peakKb,
        theirs.seconds, rows / theirs.seconds, theirs.peakKb,
        (ours.status || theirs.status) ? "  [a reader failed]" : "");
  }
  struct rusage own {};
  getrusage(RUSAGE_SELF, &own);
  // Every child starts from this driver's peak, so this is the lowest peak any child can report.
  std::printf("floor (this driver's own peak, inherited by every child): %ld KB\n", own.ru_maxrss);
  if (FILE* f = std::fopen(out.c_str(), "r")) {
    char line[128] = {};
    if (std::fgets(line, sizeof line, f))
      std::printf("rows passing the filter, text bytes: %s", line);
    std::fclose(f);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
