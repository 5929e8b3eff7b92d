/*
 * Implements the reader side of the card object by sending each call to the driver of the reader
 * type chosen at Open, which is loaded lazily into Drivers. Every call after Open checks opened_
 * and fails when no reader is open. Reads and writes go to ContactTransfer for the 256-byte
 * contact chips. For an iccrf reader with a Mifare card they go to MifareTransfer, which selects
 * the card and authenticates each sector it touches. The operation state set by callers picks the
 * Mifare key and the closing beep.
 */
#include "TCard.h"

#include <optional>

#include "MifareLayout.h"
#include "ReaderDrivers.h"

namespace guestcard {

namespace {

// Bytes in a contact chip's image; offsets and lengths are checked against this size.
constexpr int kContactCardBytes = 256;
constexpr int kRfInitFailed = -130;
// PresentPsc returns this when no reader is open or the card type does not fit the reader.
constexpr int kRefused = -1;

template <class Api>
struct LoadedDriver {
  // Kept next to api so the library stays loaded for as long as its function pointers are.
  std::unique_ptr<DriverLibrary> library;
  Api api;
};

// The driver of one reader type: loaded once, then kept. A missing or incomplete driver is
// tried again on the next open, so installing it later works without a restart.
template <class Api>
const Api* Load(std::optional<LoadedDriver<Api>>& slot) {
  if (!slot) {
    auto library = DriverLibrary::Open(DriverFolder() + "/" + Api::kFile);
    Api api;
    // A failed load leaves the slot empty, and the unique_ptr closes the half-bound library on
    // return.
    if (library == nullptr || !api.Bind(*library)) return nullptr;
    slot.emplace(LoadedDriver<Api>{std::move(library), api});
  }
  return &slot->api;
}

// The Mifare reader's beep at the end of an operation, by operation state (0: none).
int FinishBeep(std::uint8_t state) {
  switch (state) {
    case 0:
    case 2:
    case 6:
      return 10;
    case 1:
    case 3:
    case 4:
    case 5:
      return 40;
    // Any other state, kStateDone among them, gives 0, and Finish then sends no beep.
    default:
      return 0;
  }
}

bool RangeFits(int offset, int length, int size) {
  // Written as length <= size - offset so that offset + length cannot overflow. For example,
  // offset 250 with length 6 fits 256 bytes, but length 7 does not. A zero length is refused.
  return offset >= 0 && length > 0 && length <= size - offset;
}

}  // namespace

struct TCard::Drivers {
  std::optional<LoadedDriver<Lkic32Driver>> lkic32;
  std::optional<LoadedDriver<Hnic32Driver>> hnic32;
  std::optional<LoadedDriver<IccrfDriver>> iccrf;
  std::optional<LoadedDriver<Mwic32Driver>> mwic32;

  // Only called while a reader of the type is open, so the driver is loaded.
  const Lkic32Driver& Lk() const { return lkic32->api; }
  const Hnic32Driver& Hn() const { return hnic32->api; }
  const IccrfDriver& Rf() const { return iccrf->api; }
  const Mwic32Driver& Mw() const { return mwic32->api; }
};

TCard::TCard() : drivers_(std::make_unique<Drivers>()) {}

TCard::~TCard() {
  Close();
}

int TCard::Open(int readerType, int port, int cardType) {
  // Reopening first releases the current reader. After this opened_ is false, so every branch
  // below that fails leaves it false.
  if (opened_) Close();
  readerType_ = readerType;
  cardType_ = cardType;
  switch (readerType) {
    case kReaderLkic32:
      if (const auto* lk = Load(drivers_->lkic32)) {
        // This driver counts ports from 0, so port 1 becomes 0. The iccrf case below does the
        // same.
        icHandle_ = lk->IC_InitComm_Baud(port - 1, 38400);
        opened_ = icHandle_ >= 0;
      }
      break;
    case kReaderHnic32:
      if (const auto* hn = Load(drivers_->hnic32)) {
        hnHandle_ = hn->com_open(port);
        // The handle from com_open is not checked itself; the reader counts as open only when
        // com_test on it answers 0.
        opened_ = hn->com_test(hnHandle_) == 0;
      }
      break;
    case kReaderIccrf:
      if (const auto* rf = Load(drivers_->iccrf)) {
        // The driver's handle is a 16-bit number; -130 says the port did not open.
        icHandle_ = static_cast<std::int16_t>(rf->rf_init(port - 1, 9600));
        // For example, a return whose low 16 bits are 0xFF7E casts to -130 and leaves the reader
        // closed.
        opened_ = icHandle_ != kRfInitFailed;
        if (opened_) rf->rf_beep(icHandle_, 10);
      }
      break;
    case kReaderMwic32:
      // This reader always sits on the first serial port, whatever the caller says.
      if (const auto* mw = Load(drivers_->mwic32)) {
        mwHandle_ = mw->auto_init(0, 9600);
        opened_ = mwHandle_ > 0;
      }
      break;
    default:
      break;
  }
  return opened_ ? 0 : 1;
}

int TCard::Close() {
  if (opened_) {
    switch (readerType_) {
      case kReaderLkic32:
        drivers_->Lk().IC_ExitComm(icHandle_);
        break;
      case kReaderHnic32:
        drivers_->Hn().com_close(hnHandle_);
        break;
      case kReaderIccrf:
        if (icHandle_ != kRfInitFailed) drivers_->Rf().rf_exit(icHandle_);
        break;
      case kReaderMwic32:
        drivers_->Mw().ic_exit(mwHandle_);
        break;
    }
  }
  // opened_ is cleared even when nothing was open, and Close always reports 0.
  opened_ = false;
  return 0;
}

bool TCard::ReaderReady() {
  if (!opened_) return false;
  switch (readerType_) {
    case kReaderLkic32:
      // Only the low 16 bits count. A status whose low half has its top bit set reads as negative
      // and means not ready.
      return static_cast<std::int16_t>(drivers_->Lk().IC_Status(icHandle_)) >= 0;
    case kReaderHnic32:
      return drivers_->Hn().com_test(hnHandle_) == 0;
    case kReaderIccrf: {
      char status[19] = {};  // the driver fills up to 18 characters
      return drivers_->Rf().rf_get_status(icHandle_, status) == 0 &&
             std::string_view(status).find("TSW-F3RF") != std::string_view::npos;
    }
    case kReaderMwic32: {
      short status = 0;
      return drivers_->Mw().get_status(mwHandle_, &status) == 0;
    }
  }
  return false;
}

bool TCard::CardPresent() {
  if (!opened_) return false;
  switch (readerType_) {
    case kReaderLkic32: {
      const auto& lk = drivers_->Lk();
      // Sets the chip type first; then IC_Down must answer 0 for the card to count as present.
      return lk.IC_InitType(icHandle_, cardType_) >= 0 && lk.IC_Down(icHandle_) == 0;
    }
    case kReaderHnic32: {
      const auto& hn = drivers_->Hn();
      hn.icc_type_set(hnHandle_, cardType_);
      return hn.icc_power_on(hnHandle_) == 0 && hn.icc_testcard(hnHandle_) == 0;
    }
    case kReaderIccrf:
      // Selecting the card also stores its serial number in mifareSerial_. OpenMifareSector
      // refreshes it on every sector it opens.
      return drivers_->Rf().rf_card(icHandle_, 0, mifareSerial_.data()) == 0;
    case kReaderMwic32:
      return drivers_->Mw().chk_4442(mwHandle_) == 0;
  }
  return false;
}

bool TCard::ReadRaw(std::uint8_t* buffer, int offset, int length) {
  if (buffer == nullptr) return false;
  // An iccrf reader with any other card type falls through to ContactTransfer, which has no iccrf
  // case and fails.
  if (readerType_ == kReaderIccrf && cardType_ == kCardMifare)
    return MifareTransfer(buffer, offset, length, false);
  return ContactTransfer(buffer, offset, length, false);
}

bool TCard::WriteRaw(const std::uint8_t* bytes, int offset, int length) {
  if (bytes == nullptr) return false;
  // The transfer only reads from the bytes when writing.
  auto* data = const_cast<std::uint8_t*>(bytes);
  if (readerType_ == kReaderIccrf && cardType_ == kCardMifare)
    return MifareTransfer(data, offset, length, true);
  return ContactTransfer(data, offset, length, true);
}

bool TCard::ContactTransfer(std::uint8_t* data, int offset, int length, bool write) {
  if (!opened_ || !RangeFits(offset, length, kContactCardBytes)) return false;
  const bool chip2or3 = cardType_ == kCardSle4442 || cardType_ == kCardSle4428;
  switch (readerType_) {
    case kReaderLkic32:
      if (cardType_ != kCardLkSle4428 && cardType_ != kCardLkSle4442) return false;
      return (write ? drivers_->Lk().IC_Write(icHandle_, offset, length, data)
                    : drivers_->Lk().IC_Read(icHandle_, offset, length, data)) == 0;
    case kReaderHnic32:
      if (!chip2or3) return false;
      return (write ? drivers_->Hn().icc_write(hnHandle_, data, offset, length)
                    : drivers_->Hn().icc_read(hnHandle_, data, offset, length)) == 0;
    case kReaderMwic32:
      if (!chip2or3) return false;
      return (write ? drivers_->Mw().swr_4442(mwHandle_, offset, length, data)
                    : drivers_->Mw().srd_4442(mwHandle_, offset, length, data)) == 0;
  }
  return false;
}

bool TCard::OpenMifareSector(int sector) {
  const auto& rf = drivers_->Rf();
  // While the state is kStateLoaded, sectors open with the factory key; otherwise they open with
  // the key set through SetMifareKeyA.
  const MifareKey& key = operationState_ == kStateLoaded ? kMifareFactoryKey : mifareKeyA_;
  // Each sector open reselects the card before loading the key and authenticating. A failure at
  // any step fails the whole open.
  return rf.rf_card(icHandle_, 0, mifareSerial_.data()) == 0 &&
         rf.rf_load_key(icHandle_, 0, sector, key.data()) == 0 &&
         rf.rf_authentication(icHandle_, 0, sector) == 0;
}

// Whole blocks only: an offset or length that is not a multiple of 16 would move more bytes
// than the caller's buffer holds.
bool TCard::MifareTransfer(std::uint8_t* data, int offset, int length, bool write) {
  if (!opened_ || !RangeFits(offset, length, kMifareDataBytes) || offset % kMifareBlockSize != 0 ||
      length % kMifareBlockSize != 0)
    return false;
  const auto& rf = drivers_->Rf();
  const int first = MifareBlockOf(offset);
  // For example, offset 48 with length 48 starts at block 4 and ends at block 8, so last is 7.
  // Block 7 is a trailer the loop skips, which leaves blocks 4 to 6.
  const int last = MifareBlockOf(offset + length) - 1;  // the end is a multiple of 16
  int sector = MifareSectorOf(first);
  if (!OpenMifareSector(sector)) return false;
  int transferred = 0;
  for (int block = first; block <= last; ++block) {
    if (IsMifareTrailer(block)) continue;
    if (write && block == 0) {
      // The manufacturer block cannot be written; its image bytes are passed over in place.
      data += kMifareBlockSize;
      continue;
    }
    if (MifareSectorOf(block) != sector) {
      sector = MifareSectorOf(block);
      // A sector change partway through needs a fresh authentication. Bytes already moved stay
      // moved when it fails.
      if (!OpenMifareSector(sector)) return false;
    }
    const int result =
        write ? rf.rf_write(icHandle_, block, data) : rf.rf_read(icHandle_, block, data);
    if (result != 0) return false;
    data += kMifareBlockSize;
    ++transferred;
  }
  // Writing block 0 alone moves nothing, so it returns false.
  return transferred > 0;
}

int TCard::PresentPsc(std::string_view hexText) {
  // The text is kept before any check, so LastPscText records even an attempt made with no reader
  // open or one that is refused.
  lastPscText_ = std::string(hexText);
  if (!opened_) return kRefused;
  // The contact readers take the first seven characters and check as many digits as the
  // chip's code has.
  const std::string firstSeven(hexText.substr(0, 7));
  switch (readerType_) {
    case kReaderLkic32:
      if (cardType_ == kCardLkSle4428)
        return drivers_->Lk().IC_CheckPass_SLE4428hex(icHandle_, firstSeven.c_str());
      if (cardType_ == kCardLkSle4442)
        return drivers_->Lk().IC_CheckPass_SLE4442hex(icHandle_, firstSeven.c_str());
      return kRefused;
    case kReaderHnic32:
      if (cardType_ == kCardSle4442)
        return drivers_->Hn().icc_password(hnHandle_, firstSeven.c_str(), 6);
      if (cardType_ == kCardSle4428)
        return drivers_->Hn().icc_password(hnHandle_, firstSeven.c_str(), 4);
      return kRefused;
    case kReaderIccrf:
      // The iccrf reader sends no code and reports acceptance.
      return 0;
    case kReaderMwic32: {
      // Only SLE4442 cards take a code on this reader; any other type reports acceptance without
      // sending a code.
      if (cardType_ != kCardSle4442) return 0;
      const std::string digits(hexText.substr(0, 6));
      unsigned char code[3] = {};
      // Six hex digits become the chip's three code bytes. A failed conversion returns the
      // converter's own result.
      const int converted = drivers_->Mw().asc_hex(digits.c_str(), code, 6);
      if (converted != 0) return converted;
      return drivers_->Mw().csc_4442(mwHandle_, 3, code);
    }
  }
  return kRefused;
}

bool TCard::Finish() {
  if (!opened_) return false;
  switch (readerType_) {
    case kReaderLkic32:
      return drivers_->Lk().IC_Down(icHandle_) == 0;
    case kReaderHnic32:
      return drivers_->Hn().icc_power_off(hnHandle_) == 0;
    case kReaderIccrf: {
      // For example, kStateConsuming beeps 40 and kStateReading beeps 10.
      const int beep = FinishBeep(operationState_);
      return beep == 0 || drivers_->Rf().rf_beep(icHandle_, beep) == 0;
    }
    case kReaderMwic32:
      return drivers_->Mw().turn_off(mwHandle_) == 0;
  }
  return false;
}

}  // namespace guestcard
