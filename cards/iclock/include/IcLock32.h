/* IcLock32: the contact IC card and door-lock card reader-writer on a serial port.
 *
 * ic_init opens the port once; every other function sends one request and waits for one reply.
 * Results: the reader's result byte, or
 *    4  no reply, port error, or no usable reply (also: port not open, no output buffer)
 *    5  offset greater than 0xFFFF (a negative offset counts as greater)
 *    6  length (its low byte) greater than 32
 *    7  a hex text argument holds a character that is not a hex digit (or is missing)
 *   11  getic_ver: a reply of another type than version or status
 *   12  cardtype (its low byte) not 4 to 7
 * Hex outputs are upper-case digits WITHOUT a terminating zero: 64 characters for card data,
 * 50 for the lock record, 6 for a security code, 8 for the version.
 * One port for the process, no locking: call from one thread at a time. */
#ifndef ICLOCK32_H
#define ICLOCK32_H

#ifdef __cplusplus
extern "C" {
#endif

/* "COM1".."COMn" (the device from $VOSK_SERIAL_PORTS, default /dev/ttyS<n-1>) or a device path.
 * 0 when open (an open port is kept as it is), 4 when it cannot be opened. */
int ic_init(const char* portname);
int ic_exit(void);

int set_waittime(int waittime);
int rd_card(int cardtype, int offset, int length, char* buffer);
int wr_card(int cardtype, int offset, int length, char* buffer);
int csc_4442(const char* buffer);
int wsc_4442(char* buffer);
int rsc_4442(char* buffer);
int rd2_4442(int cardtype, int offset, int length, char* buffer);
int wr2_4442(int cardtype, int offset, int length, char* buffer);
int dv_beep(int n10ms);
int power_on(void);
int power_off(void);
int chk_card(void);
int getic_ver(char* buffer);

/* The door-lock record: 25 data bytes as 50 hex characters (offset 128 for cardtype 7, else 0). */
int wr_lock(int cardtype, char* buffer);
int rd_lock(int cardtype, char* buffer);

#ifdef __cplusplus
}
#endif

#endif
