#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "PoliceRegistration.h"
#include "db/Database.h"

namespace vosk::police {

struct KindRules;

// Takes police registrations up into the hotel's guests: finds the stay in the house that the
// registered room belongs to, finds or creates the guest in `client`, links the guest to the
// stay in `clientHis`, logs it and refreshes the stay's guest list in `Sorder`. Database
// errors that the take-up does not expect reach the caller (the pass).
class GuestTakeUp : public RegistrationSink {
 public:
  explicit GuestTakeUp(platform::Database& db) : db_(db) {}

  void OpenPass() override;
  bool TakeUp(RegistrationKind kind, const PoliceRegistration& registration) override;

 private:
  struct Stay {
    QString account;
    QString room;
  };
  // A guest row as saved, for the log line.
  struct SavedGuest {
    int clientId = 0;
    QString name;
    QString idNumber;
  };

  // The registration's texts cut to the widths of the client columns they are stored in, so
  // that they are stored, and found again, as stored.
  PoliceRegistration Fitted(const PoliceRegistration& registration) const;
  // The text cut to the client column's width (GBK bytes); as it stands when the width is not
  // known.
  QString Fit(const QString& column, const QString& text) const;
  // True when the guest was taken up (moved in or created).
  bool TakeUpGuest(const KindRules& rules, const PoliceRegistration& registration);
  std::vector<int> FindGuests(const KindRules& rules, const PoliceRegistration& registration);
  std::optional<Stay> FindStay(const QString& policeRoom) const;
  std::optional<SavedGuest> MoveKnownGuest(const KindRules& rules,
                                           const PoliceRegistration& registration,
                                           const std::vector<int>& found, const Stay& stay);
  SavedGuest InsertNewGuest(const KindRules& rules, const PoliceRegistration& registration,
                            const Stay& stay);
  QString CertificateOf(const KindRules& rules, const PoliceRegistration& registration);
  std::optional<QString> LookUpCertificate(const QString& policeKind);
  QString ForeignName(const PoliceRegistration& registration);
  void LinkAndLog(const KindRules& rules, const SavedGuest& guest, const Stay& stay,
                  const QString& message);
  void RefreshGuestList(const KindRules& rules, const Stay& stay);

  platform::Database& db_;
  // In the order the pass read them: the first match wins.
  std::vector<std::pair<QString, QString>> roomMap_;  // police room, hotel room
  std::vector<Stay> stays_;
  std::map<QString, qsizetype> clientWidths_;  // lower-case column name, width
};

}  // namespace vosk::police
