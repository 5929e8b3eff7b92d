/* GuestCard: reads, debits and recharges the hotel's stored-value guest cards and changes a
 * card's user key. Load libGuestCard.so (dlopen or link it) and call, from one thread at a time:
 *   SConnectDB (optional: card database and group), SetGroupIDPW (when the group is not taken
 *   from the database), OPenSCard, any number of card operations, CloseSCard.
 * Every function reports through its result; none raises towards the caller. On Linux there is
 * no stdcall: the functions use the platform's C calling convention. */
#ifndef GUESTCARD_H
#define GUESTCARD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define GUESTCARD_API __attribute__((visibility("default")))
#else
#define GUESTCARD_API
#endif

/* Result codes. */
#define GC_DONE 0
#define GC_OPEN_FAILED 1 /* OPenSCard: the reader could not be opened */
#define GC_NOT_READY 2   /* reader not ready */
#define GC_NOT_OPENED 3  /* reader not opened */
#define GC_NO_CARD 4     /* no card, or it could not be powered on */
#define GC_UNREADABLE                                                                        \
  6 /* card could not be read or deciphered, or its money block does not pass its check (a   \
       write torn inside it); after a consumption's or recharge's write: the card could not  \
       be read back, nothing was posted yet, and the write stays recorded as pending for the \
       card's next read to settle */
#define GC_WRONG_CHIP 7       /* wrong chip header for the configured card type */
#define GC_NO_MARKER 8        /* not a card of this system */
#define GC_PSC_REFUSED 9      /* the card refused the programmable security code */
#define GC_WRITE_FAILED 10    /* writing failed; the card read back unchanged */
#define GC_OTHER_CARD 16      /* the card id on the card differs from the request's */
#define GC_OTHER_GROUP 160    /* the card belongs to another group */
#define GC_WRONG_USER_KEY 161 /* wrong user key */
#define GC_OVER_BALANCE 162   /* amount greater than the card balance */
#define GC_NOT_VERIFIED                                                                         \
  163                           /* the card read back neither as written nor as before; the old \
                                   card was written back and read back as it was; nothing was   \
                                   posted */
#define GC_KEY_NOT_VERIFIED 164 /* the new user key did not read back; the card holds the old */
#define GC_NOT_ENOUGH_POINTS 165
#define GC_BALANCE_DIFFERS 169 /* card balance differs from the card database */
#define GC_POINTS_DIFFER 176   /* card points differ from the card database */
#define GC_COST_NOT_POSTED 177 /* the card was debited; the posting failed or no card database */
#define GC_FILL_NOT_POSTED 178 /* the card was recharged; the posting failed or no database */
#define GC_NO_DATABASE 179     /* card read, but no card database connection */
#define GC_IN_AGREEMENT 180    /* card read and in agreement with the card database */
#define GC_UNKNOWN_CARD 181    /* card unknown to the card database or not active */
#define GC_CARD_STOPPED 182    /* card has status "2" in the card database */
#define GC_BAD_REQUEST                                                                           \
  184                           /* refused before the card was touched: an amount that is        \
                                   negative, not finite or beyond the card's field, a balance or \
                                   points total the card cannot hold, a new user key that is not \
                                   6 hex digits, a null pointer */
#define GC_INTERNAL_FAILURE 185 /* the library ran out of memory; nothing was posted */
#define GC_CARD_STATE_UNKNOWN                                                                  \
  186 /* card state unknown: a write was torn and writing the old card back failed too, so the \
         card holds neither the old nor the new card; nothing was posted yet. A consumption or \
         recharge stays recorded as pending, and the card's next read settles it: a card that  \
         shows the new state gets the posting, one that shows the old state none, and one that \
         shows neither is refused (188). After a key change the card fails its checks (6) */
#define GC_POSTING_REFUSED                                                                   \
  187 /* the card database refused the posting before the card was written (no account row,  \
         a debit that would take the account below zero, the card's row locked by another    \
         station beyond the lock time-out, or a failed statement), or the write could not be \
         recorded as pending (without the card database: GuestCardPending.dat, or the file   \
         GUESTCARD_PENDING names, could not be written); the card was not written */
#define GC_CARD_UNSETTLED                                                                       \
  188 /* refused: an earlier write to this card ended with its outcome unknown and is not       \
         settled: the card shows neither the state before that write nor the one after it, or   \
         the posting it calls for could not be made, or (without the card database) the station \
         cannot settle its own record of the write yet. The record (CardPending, else the       \
         station's GuestCardPending.dat) names both states; an operator decides */
#define GC_POSTING_PENDING                                                                     \
  189 /* the card was written, but the card database was lost before it confirmed the posting: \
         the posting may be made or not. Its record stays, and the card's next read with the   \
         card database settles it: do not post it by other means */

/* Operation types of SGuestCost (any other value acts as GC_OP_CONSUMPTION). */
#define GC_OP_CONSUMPTION 0
#define GC_OP_REDEMPTION 1 /* points redemption */
#define GC_OP_TAKE_BACK 2  /* a consumption taken back */

/* The request of SGuestCost and SFillMoney, passed by value: 120 bytes, little-endian. Texts
 * are zero-padded and read up to their first zero byte, never past their width; the card id is
 * compared with the card's all 21 bytes. Amounts are yuan, rounded once to whole fen. */
typedef struct CardRequest {
  char CardID[21];
  char UserKey[7]; /* 6 upper-case hex digits and a zero byte */
  uint8_t Pad1[4];
  double Amount;     /* the consumption or the recharge */
  double PaidAmount; /* recharge: the money actually paid */
  uint16_t Points;   /* earned, redeemed or taken back */
  uint8_t OpType;    /* SGuestCost only */
  uint8_t Pad2;
  int32_t Station; /* selling station; -1 leaves the card's unchanged */
  char Operator[10];
  char Spare1[20];
  char BillCode[30];
  uint8_t Pad3[4];
} CardRequest;

#ifdef __cplusplus
#define GUESTCARD_STATIC_ASSERT static_assert
#else
#define GUESTCARD_STATIC_ASSERT _Static_assert
#endif
GUESTCARD_STATIC_ASSERT(sizeof(CardRequest) == 120, "CardRequest is 120 bytes");
GUESTCARD_STATIC_ASSERT(offsetof(CardRequest, UserKey) == 21, "UserKey at 21");
GUESTCARD_STATIC_ASSERT(offsetof(CardRequest, Amount) == 32, "Amount at 32");
GUESTCARD_STATIC_ASSERT(offsetof(CardRequest, PaidAmount) == 40, "PaidAmount at 40");
GUESTCARD_STATIC_ASSERT(offsetof(CardRequest, Points) == 48, "Points at 48");
GUESTCARD_STATIC_ASSERT(offsetof(CardRequest, OpType) == 50, "OpType at 50");
GUESTCARD_STATIC_ASSERT(offsetof(CardRequest, Station) == 52, "Station at 52");
GUESTCARD_STATIC_ASSERT(offsetof(CardRequest, Operator) == 56, "Operator at 56");
GUESTCARD_STATIC_ASSERT(offsetof(CardRequest, Spare1) == 66, "Spare1 at 66");
GUESTCARD_STATIC_ASSERT(offsetof(CardRequest, BillCode) == 86, "BillCode at 86");

/* Reader types of OPenSCard, and its card types. */
#define GC_READER_LKIC32 1
#define GC_READER_HNIC32 3
#define GC_READER_ICCRF 4 /* Mifare */
#define GC_READER_MWIC32 6
#define GC_CARD_SLE4442 2
#define GC_CARD_SLE4428 3
#define GC_CARD_LK_SLE4428 4
#define GC_CARD_MIFARE 8
#define GC_CARD_LK_SLE4442 16

/* Connects the card database named by the data-link file (GUESTCARD_UDL, else
 * KorvelADOConfig.UDL beside the program) and takes the group from it: 1 connected, 0 not. */
GUESTCARD_API int32_t SConnectDB(void);
/* 0 opened, 1 not (missing driver, unknown reader type, port not opened). Port 1 is the first
 * serial port. Drivers are found in GUESTCARD_DRIVER_DIR, else beside the library. */
GUESTCARD_API int32_t OPenSCard(int32_t readerType, int32_t port, int32_t cardType);
GUESTCARD_API int32_t CloseSCard(void);
/* Fills the 256-byte buffer with the guest record of the card: 180, 179, 169, 176 or a card
 * error code. A refused card (any other code) leaves the default record there, with balance and
 * points zero, whatever the card holds. */
GUESTCARD_API int32_t SReadGuestInfo(uint8_t* guestRecord);
GUESTCARD_API int32_t SGuestCost(CardRequest request);
GUESTCARD_API int32_t SFillMoney(CardRequest request);
/* Keys: 6 hex digits and a zero byte; the new key is stored upper-case. */
GUESTCARD_API int32_t SChangeUserKey(const char* oldKey, const char* newKey);
/* The password counts up to 8 characters, in a buffer of up to 12 bytes. */
GUESTCARD_API int32_t SetGroupIDPW(int32_t groupId, const char* password);

#ifdef __cplusplus
}
#endif

#endif /* GUESTCARD_H */
