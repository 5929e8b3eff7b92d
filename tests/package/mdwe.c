// Runs a command with writable memory refused execution, as a unit's MemoryDenyWriteExecute=yes
// does, so that the package test starts the server as the service manager would.
//
//   mdwe <command> [args...]
#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef PR_SET_MDWE
#define PR_SET_MDWE 65
#define PR_MDWE_REFUSE_EXEC_GAIN 1
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: mdwe <command> [args...]\n");
    return 2;
  }
  if (prctl(PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN, 0L, 0L, 0L) != 0) {
    perror("mdwe: prctl");
    return 1;
  }
  execvp(argv[1], argv + 1);
  perror("mdwe: exec");
  return 127;
}
