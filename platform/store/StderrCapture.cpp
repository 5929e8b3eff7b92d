/*
 * Redirects file descriptor 2 into an unlinked temporary file for the object's lifetime and reads
 * back what landed there. The constructor flushes stdio, keeps a close-on-exec copy of the old
 * descriptor and swaps. Finish flushes and swaps back, and the destructor's second call to it does
 * nothing because active_ is then false.
 */
#include "store/StderrCapture.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform::store {

namespace {

int OpenScratchFile() {
  const char* dir = getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/vosk-stderr-XXXXXX";
  int fd = mkostemp(path.data(), O_CLOEXEC);
  // Unlinking at once leaves the file reachable only through fd, so it disappears when closed.
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

}  // namespace

StderrCapture::StderrCapture() {
  fflush(stderr);
  captureFd_ = OpenScratchFile();
  if (captureFd_ < 0) {
    // No scratch file: throw the messages away rather than let them reach the terminal.
    captureFd_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  savedFd_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
  // Capture is active only if all three steps succeeded; otherwise descriptor 2 is left as it was
  // and Finish returns empty.
  if (captureFd_ >= 0 && savedFd_ >= 0 && dup2(captureFd_, 2) >= 0) active_ = true;
}

StderrCapture::~StderrCapture() {
  Finish();
  if (captureFd_ >= 0) close(captureFd_);
  if (savedFd_ >= 0) close(savedFd_);
}

bool StderrCapture::HasOutput() {
  if (!active_) return false;
  fflush(stderr);
  return lseek(captureFd_, 0, SEEK_END) > 0;
}

std::string StderrCapture::Finish() {
  if (!active_) return {};
  fflush(stderr);
  dup2(savedFd_, 2);
  active_ = false;
  std::string text;
  const off_t size = lseek(captureFd_, 0, SEEK_END);
  if (size > 0) {
    // At most the first 65536 bytes are read back, and trailing line breaks are then dropped.
    text.resize(static_cast<std::size_t>(size > 65536 ? 65536 : size));
    const ssize_t got = pread(captureFd_, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  }
  return text;
}

}  // namespace platform::store
