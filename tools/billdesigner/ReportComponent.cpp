/*
 * Holds a report template and the file it came from, and opens the designer on it. LoadFromFile
 * replaces both only when the reader succeeds. Assign takes the designer's saved result, and
 * ShowDesigner runs the dialog modally through the services.
 */
#include "ReportComponent.h"

#include <QFileInfo>

#include "DesignerDialog.h"

TfrReport::TfrReport(QObject* parent) : QObject(parent) {}

bool TfrReport::LoadFromFile(const QString& path) {
  // Cleared first, so an empty or missing path returns false with an empty Error().
  error_.clear();
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  frf::LoadResult loaded = frf::ReadFile(path);
  if (!loaded.report) {
    error_ =
        loaded.error.isEmpty() ? QStringLiteral("帐单文件无法读取：%1").arg(path) : loaded.error;
    return false;
  }
  report_ = std::move(*loaded.report);
  // Stored as an absolute path.
  fileName_ = QFileInfo(path).absoluteFilePath();
  return true;
}

void TfrReport::Assign(const frf::Template& report, const QString& fileName) {
  report_ = report;
  fileName_ = fileName;
}

frf::Template TfrReport::EmptyReport() {
  frf::Template report;
  // One default Page record and no objects.
  report.records.push_back(frf::Page{});
  return report;
}

TfrDesigner::TfrDesigner(const billdesigner::BillDesignerServices& services, QObject* parent)
    : QObject(parent), services_(services) {}

void TfrDesigner::ShowDesigner(TfrReport& report, QWidget* parent) {
  // The dialog lives on the stack until runModal returns.
  billdesigner::DesignerDialog designer(report, services_, parent);
  services_.runModal(designer);
}
