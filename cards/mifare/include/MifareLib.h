/* MifareLib: the Mifare card reader on a serial port (19200,N,8,1).
 *
 * mf_Connect finds the reader on COM1 to COM255 (the devices of the pattern in
 * $VOSK_SERIAL_PORTS, default /dev/ttyS<n-1>) and keeps its port open. Results of the commands:
 *     0  done
 *     3  reply missing or damaged (the port stays open)
 *    80  no card (mf_ReadSnr, mf_ReadRfid)
 *    81  refused, reader status B9; 82: status B7; 83: status D1 (or not done)
 *   100  port not open, a needed pointer is null, a key shorter than 12 characters, or a
 *        protected block (block 0 of sector 0, a block above 2); nothing is sent
 *   another value: the reader's status byte as it came.
 * Loading the library counts up "Count" in section "LoadCount" of MifareLib.ini in the current
 * folder; unloading counts it down (not below 0) and disconnects.
 * One port for the process, no locking: call from one thread at a time. */
#ifndef MIFARELIB_H
#define MIFARELIB_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t mf_Connect(void);
bool mf_Disconnect(void);
int32_t mf_ReadSnr(uint8_t* serial4, int32_t* extra);
int32_t mf_ReadRfid(uint8_t* id4, uint8_t* extra);
int32_t mf_LoadKey(uint8_t sector, uint8_t keyType, const char* key12);
int32_t mf_ReadBlock(uint8_t sector, uint8_t block, uint8_t* data16);
int32_t mf_WriteBlock(uint8_t sector, uint8_t block, const uint8_t* data16);
int32_t mf_WriteAccessBlock(uint8_t sector, const uint8_t* trailer16);
int32_t mf_Halt(void);
int32_t mf_Led(int32_t state);
int32_t mf_Beep(int32_t state);
/* Writes the library's version text to standard error (there is no message box); 1 (OK). */
int32_t mf_GetVersion(void);
/* CRC-16/ARC (reflected 0xA001, start 0, no final exclusive-or); 0 for a null pointer. */
int32_t GetCRC16(const uint8_t* bytes, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
