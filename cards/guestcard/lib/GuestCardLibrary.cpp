#include "GuestCardLibrary.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "image/CardChecks.h"

namespace guestcard {

namespace {

constexpr int kWriteFrom = static_cast<int>(field::kWritableFrom);
constexpr int kWriteLength = static_cast<int>(kCardSize) - kWriteFrom;
// The user key block and the byte after it: what a contact card's key change writes.
constexpr int kKeyBlockFrom = static_cast<int>(field::kBlockB);
constexpr int kKeyBlockLength = static_cast<int>(field::kBlockWidth) + 1;
constexpr std::size_t kUserKeyText = 7;  // 6 hex digits and a zero byte
constexpr std::size_t kPasswordBuffer = 12;

GuestRecord TodaysDefault() {
  auto today = std::chrono::year_month_day{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  return DefaultGuestRecord(today);
}

std::string Text(const char* bytes, std::size_t width) {
  return FieldText(reinterpret_cast<const std::uint8_t*>(bytes), 0, width);
}

bool SameRange(const CardBytes& a, const CardBytes& b, int from, int length) {
  return std::equal(a.begin() + from, a.begin() + from + length, b.begin() + from);
}

// A new user key: exactly 6 hex digits (within its 7-byte buffer), upper-cased.
std::optional<std::string> NewUserKey(const char* key) {
  std::string text = Text(key, kUserKeyText);
  if (text.size() != 6 || text.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
    return std::nullopt;
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

CardPosting PostingOf(const CardRequest& request, std::uint32_t fen) {
  CardPosting posting;
  posting.cardId = Text(request.CardID, sizeof request.CardID);
  posting.amountFen = fen;
  posting.points = request.Points;
  posting.station = request.Station;
  posting.operatorId = Text(request.Operator, sizeof request.Operator);
  posting.spare1 = Text(request.Spare1, sizeof request.Spare1);
  posting.billCode = Text(request.BillCode, sizeof request.BillCode);
  return posting;
}

}  // namespace

std::optional<std::uint32_t> AmountFen(double yuan) {
  if (!std::isfinite(yuan) || yuan < 0) return std::nullopt;
  double fen = std::round(yuan * 100.0);
  if (!(fen <= 4294967295.0)) return std::nullopt;
  return static_cast<std::uint32_t>(fen);
}

GuestCardLibrary::GuestCardLibrary() = default;
GuestCardLibrary::~GuestCardLibrary() = default;

bool GuestCardLibrary::ConnectDb() {
  db_ = std::make_unique<CardDb>();
  if (!db_->Connect(group_)) return false;
  HandOverOwnRecords();
  return true;
}

int GuestCardLibrary::Open(int readerType, int port, int cardType) {
  return card_.Open(readerType, port, cardType);
}

int GuestCardLibrary::Close() {
  return card_.Close();
}

int GuestCardLibrary::SetGroup(std::int32_t groupId, const char* password) {
  if (password == nullptr) return GC_BAD_REQUEST;
  group_.Set(groupId, Text(password, kPasswordBuffer));
  return GC_DONE;
}

void GuestCardLibrary::Abandon() {
  if (db_) {
    db_->RollbackPosting();
    db_->UnlockCard();
  }
  card_.SetOperationState(kStateDone);
}

int GuestCardLibrary::ReadChecked(CardBytes& image, GuestRecord& record) {
  if (!card_.Opened()) return GC_NOT_OPENED;
  if (!card_.ReaderReady()) return GC_NOT_READY;
  if (!card_.CardPresent()) return GC_NO_CARD;
  if (!card_.ReadRaw(image.data(), 0, static_cast<int>(kCardSize))) return GC_UNREADABLE;
  record = RecordFromImage(image, group_.Key(), card_.CardType());
  if (int owner = CheckOwner(record, card_.CardType(), group_); owner != GC_DONE) return owner;
  if (int settled = Settle(image); settled != GC_DONE) return settled;
  // A block that a torn write left half old and half new is never debited nor written back.
  if (!KeyFits(record) || !BlockAWhole(image, group_.Key())) return GC_UNREADABLE;
  return GC_DONE;
}

void GuestCardLibrary::HandOverOwnRecords() {
  if (!db_ || !db_->HasPendingTable() || !db_->Reachable()) return;
  for (const PendingWrite& pending : ownRecords_.Read())
    db_->TakeOver(pending, [&] { return ownRecords_.Remove(pending); });
}

int GuestCardLibrary::Settle(const CardBytes& image) {
  HandOverOwnRecords();
  const std::string cardId = FieldText(image.data(), field::kCardId, field::kCardIdWidth);
  // What stays in the station's own file waits for the card database, unless the card shows
  // that the write never landed.
  for (const PendingWrite& pending : ownRecords_.Read()) {
    if (pending.posting.cardId != cardId) continue;
    if (WhatTheCardShows(pending, image, group_.Key()) != CardShows::kOld ||
        !ownRecords_.Remove(pending))
      return GC_CARD_UNSETTLED;
  }
  if (!db_ || !db_->Connected()) return GC_DONE;
  std::optional<std::vector<PendingWrite>> records = db_->PendingFor(cardId);
  if (!records || records->empty()) return GC_DONE;
  // A station that is writing the card holds its lock: that write is its own to settle.
  if (!db_->LockCard(cardId, false)) return GC_DONE;
  records = db_->PendingFor(cardId);  // as they are now that no other station settles them
  int result = GC_DONE;
  for (const PendingWrite& pending : records.value_or(std::vector<PendingWrite>{})) {
    const CardShows shows = WhatTheCardShows(pending, image, group_.Key());
    if (shows == CardShows::kOld) {
      db_->DropPending(pending.id);  // one that stays is dropped the same way next time
      continue;
    }
    if (shows == CardShows::kNew) {
      // Posted as the write that succeeded would have been; its record goes with it.
      const bool fill = pending.posting.kind == CardPosting::Kind::kRecharge;
      if ((fill ? db_->PrepareFill(pending.posting) : db_->PrepareCost(pending.posting)) &&
          db_->CommitPosting())
        continue;
    } else {
      db_->MarkUnsettled(pending.id);
    }
    result = GC_CARD_UNSETTLED;
    break;
  }
  db_->UnlockCard();
  return result;
}

int GuestCardLibrary::ReadGuestInfo(std::uint8_t* buffer) {
  if (buffer == nullptr) return GC_BAD_REQUEST;
  GuestRecord record = TodaysDefault();
  std::memcpy(buffer, record.bytes.data(), kCardSize);
  card_.SetOperationState(kStateReading);
  CardBytes image{};
  const int result = ReadChecked(image, record);
  // A card refused for any reason hands back the record a card that cannot be read leaves:
  // what a refused card deciphers to (another group's, a torn block, a write not settled) is
  // no balance, and a caller that shows the record before it looks at the result must not
  // show it.
  if (result == GC_DONE) {
    std::memcpy(buffer, record.bytes.data(), kCardSize);
    card_.Finish();
  }
  card_.SetOperationState(kStateDone);
  if (result != GC_DONE) return result;
  if (!db_ || !db_->Connected()) return GC_NO_DATABASE;
  return db_->CompareBalance(record);
}

int GuestCardLibrary::Cost(const CardRequest& request) {
  std::optional<std::uint32_t> fen = AmountFen(request.Amount);
  if (!fen) return GC_BAD_REQUEST;
  if (db_) {
    int status = db_->CheckStatus(Text(request.CardID, sizeof request.CardID));
    if (status != result::kCardActive) return status;
  }
  card_.SetOperationState(kStateConsuming);
  int result = CostOnCard(request, *fen);
  card_.SetOperationState(kStateDone);
  return result;
}

int GuestCardLibrary::CostOnCard(const CardRequest& request, std::uint32_t fen) {
  CardBytes before{};
  GuestRecord r;
  if (int checked = ReadChecked(before, r); checked != GC_DONE) return checked;
  if (!CheckCardId(r, reinterpret_cast<const std::uint8_t*>(request.CardID))) return GC_OTHER_CARD;
  if (!VerifyUserKey(r, request.UserKey, sizeof request.UserKey)) return GC_WRONG_USER_KEY;

  // The card's balance came from its 32-bit fen field, so it converts back exactly.
  const std::uint64_t b0 = YuanToFen(r.Balance()).value_or(0);
  const std::uint32_t p0 = r.Points();
  const std::uint32_t p = request.Points;
  const int type = request.OpType == GC_OP_REDEMPTION || request.OpType == GC_OP_TAKE_BACK
                       ? request.OpType
                       : GC_OP_CONSUMPTION;
  if (type != GC_OP_TAKE_BACK && fen > b0) return GC_OVER_BALANCE;

  GuestRecord w = r;
  CardPosting posting = PostingOf(request, fen);
  if (type == GC_OP_REDEMPTION) {
    if (p0 < p) return GC_NOT_ENOUGH_POINTS;
    w.SetPoints(p0 - p);
    posting.kind = CardPosting::Kind::kRedemption;
  } else if (type == GC_OP_TAKE_BACK) {
    if (p0 < p) return GC_NOT_ENOUGH_POINTS;
    if (b0 + fen > 0xFFFFFFFFULL) return GC_BAD_REQUEST;
    w.SetPreviousBalance(static_cast<float>(r.Balance()));
    w.SetBalance(static_cast<double>(b0 + fen) / 100.0);
    w.SetPoints(p0 - p);
    posting.kind = CardPosting::Kind::kTakeBack;
  } else {
    if (std::uint64_t{p0} + p > 0xFFFFFFFFULL) return GC_BAD_REQUEST;
    w.SetPreviousBalance(static_cast<float>(r.Balance()));
    w.SetBalance(static_cast<double>(b0 - fen) / 100.0);
    w.SetPoints(p0 + p);
    posting.kind = CardPosting::Kind::kConsumption;
  }
  w.SetPreviousPoints(static_cast<std::int16_t>(p0));
  w.SetLevel(LevelFor(w.Points()));

  if (card_.PresentPsc(settings_.PscText()) != 0) return GC_PSC_REFUSED;
  if (request.Station != -1) w.SetStation(static_cast<std::uint16_t>(request.Station));
  return WriteAndPost(before, r, w, posting, false, GC_COST_NOT_POSTED);
}

int GuestCardLibrary::Fill(const CardRequest& request) {
  std::optional<std::uint32_t> fen = AmountFen(request.Amount);
  std::optional<std::uint32_t> paidFen = AmountFen(request.PaidAmount);
  if (!fen || !paidFen) return GC_BAD_REQUEST;
  if (db_) {
    int status = db_->CheckStatus(Text(request.CardID, sizeof request.CardID));
    if (status != result::kCardActive) return status;
  }
  card_.SetOperationState(kStateRecharging);
  int result = FillOnCard(request, *fen, *paidFen);
  card_.SetOperationState(kStateDone);
  return result;
}

int GuestCardLibrary::FillOnCard(const CardRequest& request, std::uint32_t fen,
                                 std::uint32_t paidFen) {
  CardBytes before{};
  GuestRecord r;
  if (int checked = ReadChecked(before, r); checked != GC_DONE) return checked;
  if (!CheckCardId(r, reinterpret_cast<const std::uint8_t*>(request.CardID))) return GC_OTHER_CARD;
  const std::uint64_t b0 = YuanToFen(r.Balance()).value_or(0);
  if (b0 + fen > 0xFFFFFFFFULL) return GC_BAD_REQUEST;
  GuestRecord w = r;
  w.SetPreviousBalance(static_cast<float>(r.Balance()));
  w.SetBalance(static_cast<double>(b0 + fen) / 100.0);
  CardPosting posting = PostingOf(request, fen);
  posting.kind = CardPosting::Kind::kRecharge;
  posting.paidFen = paidFen;
  if (card_.PresentPsc(settings_.PscText()) != 0) return GC_PSC_REFUSED;
  return WriteAndPost(before, r, w, posting, true, GC_FILL_NOT_POSTED);
}

int GuestCardLibrary::WriteAndPost(const CardBytes& before, const GuestRecord& old,
                                   const GuestRecord& next, CardPosting posting, bool fill,
                                   int notPosted) {
  std::optional<CardBytes> image = ImageFromRecord(next, group_.Key());
  if (!image) return GC_BAD_REQUEST;  // the checks above keep every value within the card
  PendingWrite pending = MakePending(posting, before, *image, old, next, group_.Key());
  // The write is recorded before the card is written: in the card database, which then
  // prepares the posting and holds the card's lock until the write is settled, or, without
  // one, in the station's own file. A card database that answers but refuses leaves the card
  // as it is, and so does one lost while it stored the record: the record may be there, and a
  // second one in the station's file would be posted again.
  bool recorded = false;
  bool unsure = false;
  bool prepared = false;
  struct Unlock {
    CardDb* db = nullptr;
    ~Unlock() {
      if (db) db->UnlockCard();
    }
  } unlock;
  // A connection known to be lost is not tried: the station keeps the record itself.
  if (db_ && db_->Connected() && db_->Reachable()) {
    bool locked = false;
    if (db_->HasPendingTable()) {
      // The lock and the record travel together; a failure may have taken either.
      unlock.db = db_.get();
      std::optional<std::int64_t> id = db_->LockAndAddPending(pending);
      locked = recorded = id.has_value();
      unsure = !recorded;
      pending.id = pending.posting.pendingId = id.value_or(-1);
    } else if (db_->LockCard(posting.cardId, true)) {
      unlock.db = db_.get();
      locked = true;
    }
    if (locked)
      prepared = fill ? db_->PrepareFill(pending.posting) : db_->PrepareCost(pending.posting);
    if (!prepared && (unsure || db_->Reachable())) {
      if (recorded) db_->DropPending(pending.id);
      return GC_POSTING_REFUSED;
    }
  }
  const bool ownRecord = !recorded && !prepared;
  if (ownRecord && !ownRecords_.Add(pending)) return GC_POSTING_REFUSED;
  const auto forget = [&] {
    if (recorded) db_->DropPending(pending.id);
    if (ownRecord) ownRecords_.Remove(pending);
  };

  bool wrote = false;
  After after = WriteVerified(before, *image, kWriteFrom, kWriteLength, kStateReading, wrote);
  if (after != After::kNew) {
    if (prepared) db_->RollbackPosting();
    // A card that reads as it was settles the record at once; what else it shows is unknown,
    // and the record waits for the card's next read.
    if (after == After::kOld || after == After::kRestored) forget();
    return WriteFailure(after, wrote, GC_NOT_VERIFIED);
  }
  card_.Finish();
  if (prepared && db_->CommitPosting()) return GC_DONE;
  // A card database that answered took nothing, and the record goes. One that could not be
  // reached may have taken the posting or not: its record stays, and the card's next read
  // settles it.
  if (recorded && !db_->Reachable()) return GC_POSTING_PENDING;
  forget();
  return notPosted;
}

int GuestCardLibrary::WriteFailure(After after, bool wrote, int notVerified) {
  switch (after) {
    case After::kUnreadable:
      return GC_UNREADABLE;
    case After::kUnknown:
      return GC_CARD_STATE_UNKNOWN;
    case After::kOld:
      return wrote ? notVerified : GC_WRITE_FAILED;
    default:
      return notVerified;
  }
}

GuestCardLibrary::After GuestCardLibrary::WriteVerified(const CardBytes& before,
                                                        const CardBytes& next, int from, int length,
                                                        std::uint8_t readBackState, bool& wrote) {
  wrote = card_.WriteRaw(next.data() + from, from, length);
  card_.SetOperationState(readBackState);
  CardBytes back{};
  if (!card_.ReadRaw(back.data(), 0, static_cast<int>(kCardSize))) return After::kUnreadable;
  if (SameRange(back, next, from, length)) return After::kNew;
  if (SameRange(back, before, from, length)) return After::kOld;
  // Neither: a torn write. The old values go back, enciphered as this version writes them: a
  // card written before block A carried its check would otherwise get the block's first half
  // back without one, and a second tear then leaves a mix that no check guards. Whether it
  // landed only the card can say, whatever the driver reported.
  const CardBytes undo = WithBlockACheck(before, group_.Key());
  card_.WriteRaw(undo.data() + from, from, length);
  if (card_.ReadRaw(back.data(), 0, static_cast<int>(kCardSize)) &&
      SameRange(back, undo, from, length))
    return After::kRestored;
  return After::kUnknown;
}

int GuestCardLibrary::ChangeUserKey(const char* oldKey, const char* newKey) {
  if (oldKey == nullptr || newKey == nullptr) return GC_BAD_REQUEST;
  std::optional<std::string> key = NewUserKey(newKey);
  if (!key) return GC_BAD_REQUEST;
  CardBytes before{};
  GuestRecord r;
  if (int checked = ReadChecked(before, r); checked != GC_DONE) return checked;
  if (!VerifyUserKey(r, oldKey, kUserKeyText)) return GC_WRONG_USER_KEY;
  if (card_.PresentPsc(settings_.PscText()) != 0) return GC_PSC_REFUSED;

  // Only block B changes: the new key goes into its plain bytes and the block is enciphered
  // again, so every other byte of the card stays exactly as it was read.
  GuestRecord w = r;
  HexBytes(*key, w.bytes.data() + field::kUserKey, field::kUserKeyWidth);
  CardBytes image = before;
  EncipherBlock(group_.Key(), w.bytes.data() + field::kBlockB, image.data() + field::kBlockB);
  const bool mifare = card_.CardType() == kCardMifare;
  // A key change keeps the operation state, and with it the Mifare key that opens the sectors.
  const std::uint8_t state = card_.OperationState();
  bool wrote = false;
  After after = mifare ? WriteVerified(before, image, kWriteFrom, kWriteLength, state, wrote)
                       : WriteVerified(before, image, kKeyBlockFrom, kKeyBlockLength, state, wrote);
  if (after != After::kNew) return WriteFailure(after, wrote, GC_KEY_NOT_VERIFIED);
  card_.Finish();
  if (db_ && db_->Connected()) db_->SetPassword(w, *key);
  return GC_DONE;
}

}  // namespace guestcard
