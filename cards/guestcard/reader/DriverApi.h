#pragma once

// The functions of the four card reader drivers, as the card object calls them. Both sides
// include this header: the card object to type what it looks up, the simulated drivers to be
// sure they export exactly these signatures. Every function returns 0 on success unless said
// otherwise; buffers are raw bytes, texts are zero-terminated.

extern "C" {

// Lkic32 (reader type 1, SLE4428 and SLE4442 cards).
using IC_InitComm_Baud_t = int(int port, int baud);  // handle, negative on failure
using IC_ExitComm_t = int(int handle);
using IC_Status_t = int(int handle);  // only its low 16 bits count, as a signed number
using IC_InitType_t = int(int handle, int cardType);
using IC_Down_t = int(int handle);
using IC_Read_t = int(int handle, int offset, int length, unsigned char* buffer);
using IC_Write_t = int(int handle, int offset, int length, const unsigned char* bytes);
using IC_CheckPass_t = int(int handle, const char* hexText);

// hnic32 (reader type 3, SLE4442 and SLE4428 cards).
using com_open_t = int(int port);  // handle
using com_test_t = int(int handle);
using com_close_t = int(int handle);
using icc_type_set_t = int(int handle, int cardType);
using icc_power_on_t = int(int handle);
using icc_testcard_t = int(int handle);
using icc_power_off_t = int(int handle);
using icc_read_t = int(int handle, unsigned char* buffer, int offset, int length);
using icc_write_t = int(int handle, const unsigned char* bytes, int offset, int length);
using icc_password_t = int(int handle, const char* hexText, int digits);

// iccrf (reader type 4, Mifare cards).
using rf_init_t = int(int port, int baud);  // only its low 16 bits count; -130 is failure
using rf_exit_t = int(int handle);
using rf_beep_t = int(int handle, int duration);
using rf_get_status_t = int(int handle, char* text18);
using rf_card_t = int(int handle, int mode, unsigned char* serial4);
using rf_load_key_t = int(int handle, int mode, int sector, const unsigned char* key6);
using rf_authentication_t = int(int handle, int mode, int sector);
using rf_read_t = int(int handle, int block, unsigned char* data16);
using rf_write_t = int(int handle, int block, const unsigned char* data16);

// MWIC_32 (reader type 6, SLE4442 and SLE4428 cards).
using auto_init_t = int(int port, int baud);  // handle, positive on success
using ic_exit_t = int(int handle);
using get_status_t = int(int handle, short* status);
using chk_4442_t = int(int handle);
using srd_4442_t = int(int handle, int offset, int length, unsigned char* buffer);
using swr_4442_t = int(int handle, int offset, int length, const unsigned char* bytes);
using asc_hex_t = int(const char* hexText, unsigned char* bytes, int digits);
using csc_4442_t = int(int handle, int length, const unsigned char* code);
using turn_off_t = int(int handle);
}
