#pragma once

#include <string>

namespace platform::store {

// Catches what a C library writes to the standard error stream while the object lives, so that
// nothing reaches the terminal behind the caller's back. The text is handed back to the caller,
// who turns it into an error or drops it. The programs are single-threaded; the capture swaps
// file descriptor 2 for a temporary file and restores it afterwards.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Whether anything was written so far.
  bool HasOutput();
  // Stops capturing and returns what was written (empty when nothing was).
  std::string Finish();

 private:
  int savedFd_ = -1;
  int captureFd_ = -1;
  bool active_ = false;
};

}  // namespace platform::store
