#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One serial port in raw 8-bit mode, opened for this process alone. All waiting is done with
// poll() and deadlines: a read or a wait for queued bytes returns when the bytes are there or
// the time is up, and never spins on the port.
class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // The device behind port number n (COM n): the pattern in $VOSK_SERIAL_PORTS (one %d, given
  // n - 1), else /dev/ttyS%d. Empty for n < 1.
  static std::string DeviceForNumber(int n);
  // A port name as the card programs write it ("COM3", "com3", "\\.\COM3") to its device; a
  // name holding a '/' is taken as the device path itself. Empty when the name is neither.
  static std::string DeviceForName(const char* name);

  // Opens an existing device for reading and writing, exclusively (TIOCEXCL), at the given
  // speed, no parity, 8 data bits, 1 stop bit, no flow control.
  bool Open(const std::string& device, int baud);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Throws away what is queued in both directions.
  bool Purge();
  // Bytes waiting to be read; -1 when the port cannot tell.
  int Queued() const;
  // True when the line has hung up or the port reports an error.
  bool HasError() const;

  // Writes all bytes within the time; false when the port refused or the time ran out.
  bool Write(const std::uint8_t* bytes, std::size_t size, int timeoutMs);
  // Reads until `size` bytes came or the time ran out; the number of bytes read.
  std::size_t Read(std::uint8_t* bytes, std::size_t size, int timeoutMs);
  // Waits until at least `count` bytes are queued or the time ran out; whether they are.
  bool WaitQueued(int count, int timeoutMs);

  // Sleeps (no spinning) for the given time.
  static void Pause(int ms);

 private:
  int fd_ = -1;
};

}  // namespace platform
