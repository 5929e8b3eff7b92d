// A library that exports some Lkic32 names with other behaviour, as IcLock32 does: loaded into
// the global scope, it must not be what the card object calls.
extern "C" __attribute__((visibility("default"))) int IC_Status(int) {
  return 0xFFFF;
}
extern "C" __attribute__((visibility("default"))) int IC_Read(int, int, int, unsigned char*) {
  return -1;
}
