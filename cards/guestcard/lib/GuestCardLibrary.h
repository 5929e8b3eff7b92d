#pragma once

// The library behind the exported functions: one card object, one card database, the group
// and the card secrets, and the four card operations. Each operation runs the reader and card
// checks, works on a copy of the record, writes the card, reads it back and decides from what
// the card holds whether the prepared posting is committed.

#include <cstdint>
#include <memory>
#include <optional>

#include "GuestCard.h"
#include "TCard.h"
#include "db/CardDb.h"
#include "db/PendingWrites.h"
#include "image/CardImage.h"

namespace guestcard {

class GuestCardLibrary {
 public:
  GuestCardLibrary();
  ~GuestCardLibrary();

  bool ConnectDb();
  int Open(int readerType, int port, int cardType);
  int Close();
  int ReadGuestInfo(std::uint8_t* buffer);
  int Cost(const CardRequest& request);
  int Fill(const CardRequest& request);
  int ChangeUserKey(const char* oldKey, const char* newKey);
  int SetGroup(std::int32_t groupId, const char* password);

  // After a failure that escaped an operation: drops a posting that may still be open.
  void Abandon();

 private:
  // What the card holds after a write, as read back: the new image, the old one (untouched, or
  // its values written back after a torn write), nothing readable, or neither even after the
  // old values were written back.
  enum class After { kNew, kOld, kRestored, kUnreadable, kUnknown };

  // The checks every operation starts with; `image` and `record` hold the card when they all
  // pass. A card of the station's group first settles what earlier writes to it left unknown.
  int ReadChecked(CardBytes& image, GuestRecord& record);
  // Settles the card's records of writes whose outcome was unknown, by what the card shows:
  // 0 when none is left, 188 while the card must stay refused.
  int Settle(const CardBytes& image);
  // The station's own records go to the card database, where any station settles them.
  void HandOverOwnRecords();
  int CostOnCard(const CardRequest& request, std::uint32_t fen);
  int FillOnCard(const CardRequest& request, std::uint32_t fen, std::uint32_t paidFen);
  // Writes the record over the image read before (whose record is `old`), verifies and commits
  // the posting when the card holds the new record; notPosted is the result when the card
  // changed but nothing was posted. The write is recorded as pending before the card is
  // written, and the record stays when its outcome is unknown.
  int WriteAndPost(const CardBytes& before, const GuestRecord& old, const GuestRecord& next,
                   CardPosting posting, bool fill, int notPosted);
  // Writes image bytes [from, from + length), then reads the card back in readBackState; a
  // card that shows neither image gets the old values written back, block A with its check
  // (WithBlockACheck), and is read again.
  After WriteVerified(const CardBytes& before, const CardBytes& next, int from, int length,
                      std::uint8_t readBackState, bool& wrote);
  // The result of a write that did not verify; notVerified when the card holds the old image
  // after a write that reported success or was written back.
  static int WriteFailure(After after, bool wrote, int notVerified);

  TCard card_;
  std::unique_ptr<CardDb> db_;
  PendingFile ownRecords_;
  CardGroup group_;
  CardKeySettings settings_;
};

// Whole fen of an amount in yuan, rounded once; nothing when it is negative, not finite or
// beyond the card's 32-bit field.
std::optional<std::uint32_t> AmountFen(double yuan);

}  // namespace guestcard
