/*
 * Each struct holds one reader driver's function pointers, all null until Bind fills them from a
 * DriverLibrary, plus kFile, the name Load appends to DriverFolder to find the library. TCard
 * loads each struct once per reader type and calls its members only while a reader of that type is
 * open. The members carry the exports' names so the binding macro can take the name from the
 * member.
 */
#pragma once

#include "DriverApi.h"
#include "DriverLibrary.h"

// The functions the card object takes from each reader driver, with the driver's file name.
// A driver that lacks any of them counts as missing.
namespace guestcard {

struct Lkic32Driver {
  static constexpr const char* kFile = "libLkic32.so";  // Lkic32.dll
  IC_InitComm_Baud_t* IC_InitComm_Baud = nullptr;
  IC_ExitComm_t* IC_ExitComm = nullptr;
  IC_Status_t* IC_Status = nullptr;
  IC_InitType_t* IC_InitType = nullptr;
  IC_Down_t* IC_Down = nullptr;
  IC_Read_t* IC_Read = nullptr;
  IC_Write_t* IC_Write = nullptr;
  // These are two check functions of the same type, one per chip. PresentPsc picks one by card
  // type and refuses any other type.
  IC_CheckPass_t* IC_CheckPass_SLE4428hex = nullptr;
  IC_CheckPass_t* IC_CheckPass_SLE4442hex = nullptr;
  bool Bind(const DriverLibrary& library);
};

struct Hnic32Driver {
  static constexpr const char* kFile = "libhnic32.so";  // hnic32.dll
  com_open_t* com_open = nullptr;
  com_test_t* com_test = nullptr;
  com_close_t* com_close = nullptr;
  icc_type_set_t* icc_type_set = nullptr;
  icc_power_on_t* icc_power_on = nullptr;
  icc_testcard_t* icc_testcard = nullptr;
  icc_power_off_t* icc_power_off = nullptr;
  icc_read_t* icc_read = nullptr;
  icc_write_t* icc_write = nullptr;
  // Takes a digit count: PresentPsc passes 6 for SLE4442 and 4 for SLE4428.
  icc_password_t* icc_password = nullptr;
  bool Bind(const DriverLibrary& library);
};

struct IccrfDriver {
  static constexpr const char* kFile = "libiccrf.so";  // iccrf.dll
  rf_init_t* rf_init = nullptr;
  rf_exit_t* rf_exit = nullptr;
  rf_beep_t* rf_beep = nullptr;
  rf_get_status_t* rf_get_status = nullptr;
  rf_card_t* rf_card = nullptr;
  rf_load_key_t* rf_load_key = nullptr;
  rf_authentication_t* rf_authentication = nullptr;
  rf_read_t* rf_read = nullptr;
  rf_write_t* rf_write = nullptr;
  bool Bind(const DriverLibrary& library);
};

struct Mwic32Driver {
  static constexpr const char* kFile = "libMWIC_32.so";  // MWIC_32.dll
  auto_init_t* auto_init = nullptr;
  ic_exit_t* ic_exit = nullptr;
  get_status_t* get_status = nullptr;
  chk_4442_t* chk_4442 = nullptr;
  srd_4442_t* srd_4442 = nullptr;
  swr_4442_t* swr_4442 = nullptr;
  asc_hex_t* asc_hex = nullptr;
  csc_4442_t* csc_4442 = nullptr;
  turn_off_t* turn_off = nullptr;
  bool Bind(const DriverLibrary& library);
};

}  // namespace guestcard
