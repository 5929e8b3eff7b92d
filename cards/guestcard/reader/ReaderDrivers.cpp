/*
 * Fills each driver's function pointers from a loaded library, one export per member, looked up
 * under the member's own name. Load in TCard.cpp keeps a driver only when its Bind returns true.
 */
#include "ReaderDrivers.h"

// Binds each member to the export of the same name.
#define GUESTCARD_BIND(name) library.Bind(#name, name)

namespace guestcard {

bool Lkic32Driver::Bind(const DriverLibrary& library) {
  // The && chain stops at the first missing export and leaves the later members null. The caller
  // then drops the whole driver.
  return GUESTCARD_BIND(IC_InitComm_Baud) && GUESTCARD_BIND(IC_ExitComm) &&
         GUESTCARD_BIND(IC_Status) && GUESTCARD_BIND(IC_InitType) && GUESTCARD_BIND(IC_Down) &&
         GUESTCARD_BIND(IC_Read) && GUESTCARD_BIND(IC_Write) &&
         GUESTCARD_BIND(IC_CheckPass_SLE4428hex) && GUESTCARD_BIND(IC_CheckPass_SLE4442hex);
}

bool Hnic32Driver::Bind(const DriverLibrary& library) {
  return GUESTCARD_BIND(com_open) && GUESTCARD_BIND(com_test) && GUESTCARD_BIND(com_close) &&
         GUESTCARD_BIND(icc_type_set) && GUESTCARD_BIND(icc_power_on) &&
         GUESTCARD_BIND(icc_testcard) && GUESTCARD_BIND(icc_power_off) &&
         GUESTCARD_BIND(icc_read) && GUESTCARD_BIND(icc_write) && GUESTCARD_BIND(icc_password);
}

bool IccrfDriver::Bind(const DriverLibrary& library) {
  return GUESTCARD_BIND(rf_init) && GUESTCARD_BIND(rf_exit) && GUESTCARD_BIND(rf_beep) &&
         GUESTCARD_BIND(rf_get_status) && GUESTCARD_BIND(rf_card) && GUESTCARD_BIND(rf_load_key) &&
         GUESTCARD_BIND(rf_authentication) && GUESTCARD_BIND(rf_read) && GUESTCARD_BIND(rf_write);
}

bool Mwic32Driver::Bind(const DriverLibrary& library) {
  return GUESTCARD_BIND(auto_init) && GUESTCARD_BIND(ic_exit) && GUESTCARD_BIND(get_status) &&
         GUESTCARD_BIND(chk_4442) && GUESTCARD_BIND(srd_4442) && GUESTCARD_BIND(swr_4442) &&
         GUESTCARD_BIND(asc_hex) && GUESTCARD_BIND(csc_4442) && GUESTCARD_BIND(turn_off);
}

}  // namespace guestcard
