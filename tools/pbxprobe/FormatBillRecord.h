#pragma once

#include <QString>

#include "PbxBillRecord.h"

namespace vosk {

// One record as PbxProbe lists it: answer time "yy-mm-dd hh:nn:ss", end time
// "yyyy-mm-dd hh:nn:ss", the seconds in four places and "秒", the calling number, the called
// number right-aligned in fifteen places, then the call type and the class byte in four places
// each. Stamps are printed from their raw bytes, so a damaged one shows what the file holds.
QString FormatBillRecord(const PbxBillRecord& record);

}  // namespace vosk
