#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "FromProgramFolder.h"
#include "WaitFor.h"

namespace testing_support {

// A simulated serial reader (the cardsim program) on a pseudo-terminal, reachable as
// <folder>/<name>; its card memory, control file and request log sit beside it.
class SerialSim {
 public:
  SerialSim(std::string folder, std::string protocol, std::string name = "port")
      : folder_(std::move(folder)), protocol_(std::move(protocol)), name_(std::move(name)) {}
  ~SerialSim() { Stop(); }

  std::string Link() const { return folder_ + "/" + name_; }
  std::string File(const char* what) const { return folder_ + "/" + name_ + "." + what; }

  void Start() {
    std::filesystem::remove(Link());
    const std::string link = "--link=" + Link(), card = "--card=" + File("card"),
                      control = "--control=" + File("control"), log = "--log=" + File("log"),
                      answered = "--answered=" + File("answered");
    const char* program = CARDSIM_PATH;  // before the fork: the child only execs
    pid_ = fork();
    if (pid_ == 0) {
      freopen("/dev/null", "w", stdout);  // it names its terminal there
      execl(program, program, ("--protocol=" + protocol_).c_str(), link.c_str(), card.c_str(),
            control.c_str(), log.c_str(), answered.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(testing_support::WaitFor([this] { return std::filesystem::is_symlink(Link()); }))
        << "cardsim did not start";
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Fault switches for the following requests, one "key=value" a line.
  void Control(const std::string& text) const { Put(File("control"), text); }
  void PutCard(const std::vector<std::uint8_t>& bytes) const {
    Put(File("card"), std::string(bytes.begin(), bytes.end()));
  }
  std::vector<std::uint8_t> Card() const {
    const std::string text = Get(File("card"));
    return {text.begin(), text.end()};
  }
  // Waits until the reader has answered (or left unanswered as told) every request it
  // received, a late reply included.
  bool AwaitAllAnswered() const {
    return testing_support::WaitFor(
        [this] { return Lines(File("answered")) >= taken_ + Lines(File("log")); });
  }
  // The requests (hex, one a line) the reader received since the last look.
  std::vector<std::string> TakeRequests() const {
    std::ifstream in(File("log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    Put(File("log"), "");
    taken_ += lines.size();
    return lines;
  }

  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::size_t Lines(const std::string& path) {
    const std::string text = Get(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }

 private:
  std::string folder_, protocol_, name_;
  pid_t pid_ = -1;
  mutable std::size_t taken_ = 0;  // requests TakeRequests has handed out
};

// A fresh temporary folder that is also the current folder (the libraries write their INI
// files there), removed afterwards. It lies in memory where the machine has a memory file
// system: the simulated reader writes its request log and reads its control and card files
// between a request and its reply, and a disk busy with other work can hold a write past the
// protocol's 100 ms.
class TempWorkFolder {
 public:
  TempWorkFolder() {
    std::string folder = (access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp");
    folder += "/cardserial-XXXXXX";
    path_ = mkdtemp(folder.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempWorkFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

// Looks up a function of a library loaded with dlopen.
template <typename F>
F Symbol(void* library, const char* name) {
  void* address = dlsym(library, name);
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<F>(address);
}

inline std::string HexText(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace testing_support
