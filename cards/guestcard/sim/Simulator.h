#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The shared part of the simulated reader drivers: the reader file that sets their behaviour,
// the call log, the card memory file and the fault switches. Each driver library links its
// own copy, so the four drivers keep separate session state, as four vendors' drivers would.
namespace guestcard::sim {

// reader.ini, re-read on every call so that a test can change it between calls.
struct Settings {
  bool ready = true;
  std::string statusText = "TSW-F3RF SIM 1.0";
  bool present = true;
  long removeAfter = 0;  // the card is gone for every call after this one (0: never)
  long failCall = 0;     // this call fails (counted among calls of failName when it is set)
  std::string failName;
  std::vector<std::uint8_t> psc{0xE2, 0x58, 0x1D, 0x9A, 0x36, 0xC0};
  int pscErrors = 3;          // presentations left before the card locks
  bool writeNeedsPsc = true;  // contact cards refuse writes until their code was presented
  std::vector<std::pair<int, int>> protectedBytes;  // inclusive ranges of card memory
  bool mifareAuth = true;
  // These write calls write as many bytes as tornBytes gives (the n-th count for the n-th of
  // them, the last count for any beyond) and then fail.
  std::vector<long> tornWrites;
  std::vector<long> tornBytes;
  long lostWrite = 0;     // this write call and every later one report success, write nothing
  long writeDelayMs = 0;  // every write waits this long (or until write.release exists)
};

constexpr int kDefaultPscErrors = 3;

// Folder of the simulator's files: $GUESTCARD_SIM_DIR, else the current folder.
std::string SimFolder();
Settings ReadSettings(const std::string& path);
// Sets one key of the reader file, keeping every other line.
bool StoreSetting(const std::string& path, std::string_view key, const std::string& value);

std::string Hex(const unsigned char* bytes, std::size_t size);
// Reads exactly `digits` hex digits (upper or lower case) into digits / 2 bytes; false when a
// character is missing or not a hex digit.
bool ParseHex(const char* text, std::size_t digits, std::vector<std::uint8_t>& out);

// "name a b c": one log line from a function name and its arguments.
template <class... Args>
std::string CallLine(std::string_view name, const Args&... args) {
  std::ostringstream line;
  line << name;
  ((line << ' ' << args), ...);
  return line.str();
}

class Simulator {
 public:
  // memorySize: 256 for contact cards, 1024 for Mifare; writeName: the driver's function
  // that writes card memory, whose calls the write switches count.
  Simulator(std::size_t memorySize, std::string writeName);

  struct Call {
    long number = 0;       // line number of this call in the log
    long writeNumber = 0;  // among the calls of the write function, when this is one
    bool fails = false;    // the failing-call switch hit this call
    bool cardThere = false;
    Settings settings;
  };

  // Logs the call (its line holds its name and arguments) and works out how it goes.
  Call Begin(const std::string& line);

  bool ReadMemory(std::size_t offset, std::size_t length, unsigned char* out) const;
  // Writes through the protected ranges and the torn and lost switches; true when the write
  // reports success.
  bool WriteMemory(const Call& call, std::size_t offset, const unsigned char* bytes,
                   std::size_t length) const;
  // Compares a presented code with the first bytes of the card's code, keeping the error
  // counter in the reader file: a wrong code uses up one try, a right one restores them all,
  // and a card without tries left refuses every code.
  bool CheckPsc(const Call& call, const std::vector<std::uint8_t>& code) const;

 private:
  void CountLine(std::string_view line);
  void CatchUpWithLog(const std::string& path);

  std::size_t memorySize_;
  std::string writeName_;
  // What this process knows of the log, so a long log is not read again on every call.
  unsigned long logInode_ = 0;
  long long logSize_ = 0;
  long lines_ = 0;
  long writes_ = 0;
  std::map<std::string, long, std::less<>> byName_;
};

}  // namespace guestcard::sim
