#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace guestcard {

// Reader types, the numbers callers pass to open a reader.
constexpr int kReaderLkic32 = 1;
constexpr int kReaderHnic32 = 3;
constexpr int kReaderIccrf = 4;  // Mifare
constexpr int kReaderMwic32 = 6;

// Card types: the chip, as callers number it.
constexpr int kCardSle4442 = 2;     // hnic32 and MWIC_32 readers
constexpr int kCardSle4428 = 3;     // hnic32 and MWIC_32 readers
constexpr int kCardLkSle4428 = 4;   // Lkic32
constexpr int kCardMifare = 8;      // iccrf
constexpr int kCardLkSle4442 = 16;  // Lkic32

// Operation states: which beep ends an operation, and which Mifare key opens a sector.
constexpr std::uint8_t kStateLoaded = 0;
constexpr std::uint8_t kStateReading = 2;
constexpr std::uint8_t kStateConsuming = 3;
constexpr std::uint8_t kStateRecharging = 4;
constexpr std::uint8_t kStateDone = 7;

using MifareKey = std::array<std::uint8_t, 6>;
constexpr MifareKey kMifareFactoryKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr MifareKey kDefaultMifareKeyA{0x3C, 0x91, 0x5E, 0x08, 0xB7, 0xA4};

// The card object's reader side: one object hides the four reader drivers behind open, close,
// reader ready, card present, raw read and write, security code and finish. Each driver
// library is loaded the first time a reader of its type is opened and stays loaded while the
// object lives. Nothing here throws; failures are results.
class TCard {
 public:
  TCard();
  ~TCard();
  TCard(const TCard&) = delete;
  TCard& operator=(const TCard&) = delete;

  // 0 opened; 1 when the driver is missing or incomplete, the reader type is unknown, or the
  // driver could not open the reader. port 1 is the first serial port.
  int Open(int readerType, int port, int cardType);
  int Close();
  bool ReaderReady();
  // Powers the card on; for Mifare cards also selects it and keeps its serial number.
  bool CardPresent();
  // Bytes of the card image. Mifare transfers go whole blocks, so offset and length must be
  // multiples of 16 there.
  bool ReadRaw(std::uint8_t* buffer, int offset, int length);
  bool WriteRaw(const std::uint8_t* bytes, int offset, int length);
  // Presents the programmable security code (hex text); 0 when the card accepts it.
  int PresentPsc(std::string_view hexText);
  // Ends a successful operation (powers the card off, or beeps on the Mifare reader).
  bool Finish();

  bool Opened() const { return opened_; }
  int ReaderType() const { return readerType_; }
  int CardType() const { return cardType_; }
  std::uint8_t OperationState() const { return operationState_; }
  void SetOperationState(std::uint8_t state) { operationState_ = state; }
  const std::array<std::uint8_t, 4>& MifareSerial() const { return mifareSerial_; }
  const std::string& LastPscText() const { return lastPscText_; }
  void SetMifareKeyA(const MifareKey& key) { mifareKeyA_ = key; }

 private:
  struct Drivers;

  bool ContactTransfer(std::uint8_t* data, int offset, int length, bool write);
  bool MifareTransfer(std::uint8_t* data, int offset, int length, bool write);
  bool OpenMifareSector(int sector);

  std::unique_ptr<Drivers> drivers_;
  bool opened_ = false;
  int readerType_ = 0;
  int cardType_ = 0;
  int icHandle_ = 0;  // Lkic32 or iccrf
  int hnHandle_ = 0;  // hnic32
  int mwHandle_ = 0;  // MWIC_32
  std::array<std::uint8_t, 4> mifareSerial_{};
  std::uint8_t operationState_ = kStateLoaded;
  MifareKey mifareKeyA_ = kDefaultMifareKeyA;
  std::string lastPscText_;
};

}  // namespace guestcard
