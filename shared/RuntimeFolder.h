#pragma once

#include <QString>

namespace vosk {

// Qt keeps its per-user sockets and locks in the runtime folder $XDG_RUNTIME_DIR, which a
// desktop login sets and services, su, cron and bare consoles do not; without it Qt warns at
// every start. A program started without one gets "runtime-<user id>" in the temporary folder,
// private to the user (a fresh folder beside it when that name is someone else's), and the
// variable names it, for the programs this one starts too. Call it first in main, before the
// application object exists. Returns the folder the variable names; empty when none could be
// made (Qt then warns as before).
QString UseRuntimeFolderWhenUnset();

}  // namespace vosk
