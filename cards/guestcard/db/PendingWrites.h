#pragma once

// Card writes whose outcome may turn out unknown: the record made before the card is written,
// what a card read later says of it, and the file in which a station without its card database
// keeps such records itself.

#include <string>
#include <vector>

#include "db/CardDb.h"
#include "image/CardImage.h"

namespace guestcard {

// The record of a write of card bytes 32-255 from `before` to `after`, carrying its posting;
// the records give the balances and points of both. The state before is kept in the form a
// torn write is undone with (WithBlockACheck), which is `before` itself unless the card was
// written before block A carried its check.
PendingWrite MakePending(const CardPosting& posting, const CardBytes& before,
                         const CardBytes& after, const GuestRecord& oldRecord,
                         const GuestRecord& newRecord, const CardKey& key);

// What a card read later shows of a recorded write. The money decides: a card whose block A is
// the one written holds the posting even when a tear kept the bytes after the block (the
// previous balance and points) from landing, and one whose block A is as it was does not. When
// the write left block A as it was, the whole of the bytes written decides. The state before
// counts in either form: as it was read, or as a torn write was undone with.
enum class CardShows { kNew, kOld, kNeither };
CardShows WhatTheCardShows(const PendingWrite& pending, const CardBytes& card, const CardKey& key);

// A station's own records, kept while it has no card database: one line each, the texts as hex.
// Every change reaches the disk before it returns, and a line that cannot be read is kept as it
// is.
class PendingFile {
 public:
  // path: GUESTCARD_PENDING when set, else "GuestCardPending.dat" in the current folder of the
  // process (as the SQL log).
  explicit PendingFile(std::string path = DefaultPath());
  static std::string DefaultPath();

  std::vector<PendingWrite> Read() const;
  bool Add(const PendingWrite& pending) const;
  // Removes the record's line; false when the file could not be rewritten.
  bool Remove(const PendingWrite& pending) const;

 private:
  bool Rewrite(const std::vector<std::string>& lines) const;

  std::string path_;
};

}  // namespace guestcard
