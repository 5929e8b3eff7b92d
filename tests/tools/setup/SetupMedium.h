#pragma once

#include <QString>
#include <QStringList>

namespace setup_testing {

// The setup medium that scripts/make-setup-medium makes from db/, built once per test run
// (test processes share it; the first one builds it) against the PG* cluster. Only read.
const QString& SharedMedium();

// Runs scripts/make-setup-medium with the arguments; its exit code (-1 when it did not run).
int RunMakeMedium(const QStringList& arguments, QString* output = nullptr);

// Creates folder/1.数据库 with read-only copies of the shared medium's two dumps.
void CopyDumps(const QString& mediumFolder);

}  // namespace setup_testing
