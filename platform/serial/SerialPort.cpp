/*
 * Wraps one POSIX serial device descriptor in raw 8N1 mode and maps Windows-style COM names to
 * device paths. Open configures the descriptor and marks it exclusive, and Close undoes both. fd_
 * is the only state, and -1 means closed; every operation checks it first. The descriptor is
 * non-blocking, so Write and Read retry the system call and, when it cannot proceed, sleep in
 * poll() until one deadline fixed at entry. WaitQueued polls the FIONREAD count instead of
 * reading.
 */
#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Rounded up: a wait cut short by the fraction of a millisecond would end before its time.
int MsLeft(Clock::time_point deadline) {
  // A deadline already passed gives 0, which every caller takes as "time is up" before it calls
  // poll.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Only the eight listed rates are accepted; any other value yields B0, which Open treats as a
// refusal.
speed_t SpeedOf(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

// Reads "COM<digits>" at the start of `text`, case-insensitively; 0 when it is not that.
int ComNumber(const char* text) {
  // The first digit must be 1 to 9, so "COM0" and "COM01" give 0, and so does "COM3:" with its
  // trailing text. The 100000 cap keeps n within int however many digits follow. For example,
  // "com12" gives 12.
  if (strncasecmp(text, "COM", 3) != 0) return 0;
  const char* digits = text + 3;
  if (*digits < '1' || *digits > '9') return 0;
  long n = 0;
  for (; *digits >= '0' && *digits <= '9'; ++digits) {
    n = n * 10 + (*digits - '0');
    if (n > 100000) return 0;
  }
  return *digits == '\0' ? static_cast<int>(n) : 0;
}

}  // namespace

SerialPort::~SerialPort() {
  Close();
}

std::string SerialPort::DeviceForNumber(int n) {
  if (n < 1) return {};
  const char* env = std::getenv("VOSK_SERIAL_PORTS");
  // An unset or empty variable falls back to the default. Only the first "%d" is replaced, and the
  // port number is 0-based, so COM3 with the default pattern gives "/dev/ttyS2".
  std::string pattern = env && *env ? env : "/dev/ttyS%d";
  // The number is put in by hand: the pattern comes from outside and is no format string.
  const auto at = pattern.find("%d");
  if (at == std::string::npos) return {};
  return pattern.replace(at, 2, std::to_string(n - 1));
}

std::string SerialPort::DeviceForName(const char* name) {
  if (!name || !*name) return {};
  // The path is returned as given; whether it exists is left for Open.
  if (std::strchr(name, '/')) return name;
  // Strips the four-character "\\.\" device prefix, so "\\.\COM3" is parsed as "COM3".
  if (std::strncmp(name, "\\\\.\\", 4) == 0) name += 4;
  return DeviceForNumber(ComNumber(name));
}

bool SerialPort::Open(const std::string& device, int baud) {
  // Any earlier port is closed first, so a failed Open leaves this object closed.
  Close();
  const speed_t speed = SpeedOf(baud);
  if (device.empty() || speed == B0) return false;
  // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK makes read and
  // write return EAGAIN instead of blocking, which the poll loops below rely on.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios tio{};
  // isatty rejects ordinary files. TIOCEXCL makes later opens of the same device fail while this
  // descriptor holds it.
  if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return false;
  }
  cfmakeraw(&tio);
  // cfmakeraw leaves the character size and parity flags as they were, so they are cleared here
  // explicitly. CLOCAL ignores the modem control lines, and CREAD enables the receiver.
  tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // VMIN and VTIME of 0 make read return whatever is queued at once, even nothing.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::close(fd);
    return false;
  }
  // Drops bytes that were queued before this open, so the first Read sees only new traffic.
  tcflush(fd, TCIOFLUSH);
  fd_ = fd;
  return true;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  // Clears the exclusive mode set in Open before the descriptor is released.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

bool SerialPort::Purge() {
  return fd_ >= 0 && tcflush(fd_, TCIOFLUSH) == 0;
}

int SerialPort::Queued() const {
  int count = 0;
  if (fd_ < 0 || ioctl(fd_, FIONREAD, &count) != 0) return -1;
  return count;
}

bool SerialPort::HasError() const {
  if (fd_ < 0) return true;
  // A zero timeout only samples the state. A closed port or a failing poll both count as an error.
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return true;
  return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

bool SerialPort::Write(const std::uint8_t* bytes, std::size_t size, int timeoutMs) {
  if (fd_ < 0) return false;
  // One deadline covers all partial writes and retries. With timeoutMs 0, bytes that do not go out
  // in the first write make MsLeft return 0, and the call fails.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A zero return, EAGAIN and EINTR fall through to wait for room. Any other error fails at
    // once.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{fd_, POLLOUT, 0};
    const int left = MsLeft(deadline);
    if (left == 0 || poll(&p, 1, left) < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
      return false;
  }
  return true;
}

// Errors end the loop like a timeout, returning the short count; HasError tells the two apart.
std::size_t SerialPort::Read(std::uint8_t* bytes, std::size_t size, int timeoutMs) {
  if (fd_ < 0) return 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd_, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    pollfd p{fd_, POLLIN, 0};
    const int left = MsLeft(deadline);
    // A poll timeout, a poll failure, or readiness without POLLIN (a hang-up alone, say) ends the
    // read with what has come so far.
    if (left == 0 || poll(&p, 1, left) <= 0 || !(p.revents & POLLIN)) break;
  }
  return done;
}

// A count of 0 or less succeeds as soon as Queued answers.
bool SerialPort::WaitQueued(int count, int timeoutMs) {
  if (fd_ < 0) return false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int queued = Queued();
    if (queued < 0) return false;
    if (queued >= count) return true;
    const int left = MsLeft(deadline);
    if (left == 0) return false;
    if (queued == 0) {
      // Nothing there: sleep in poll until the first byte comes.
      pollfd p{fd_, POLLIN, 0};
      // A poll timeout returns 0 with no error bits; the loop then finds MsLeft at 0 and returns
      // false.
      if (poll(&p, 1, left) < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    } else {
      // Part of it there: poll would return at once, so sleep a little and look again.
      Pause(left < 2 ? left : 2);
    }
  }
}

void SerialPort::Pause(int ms) {
  if (ms <= 0) return;
  // The time is split into seconds and nanoseconds, so 2500 ms becomes 2 s plus 500000000 ns.
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep writes the unslept remainder back into t, so a sleep resumed after a signal waits
  // only what is left.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
