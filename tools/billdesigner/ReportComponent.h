#pragma once

#include <QObject>
#include <QString>

#include "BillDesignerServices.h"
#include "frf/FrfTemplate.h"

class QWidget;

// The report component the bill designer hands its file to: a report that loads a template
// file, and a designer that edits it.
class TfrReport : public QObject {
  Q_OBJECT

 public:
  explicit TfrReport(QObject* parent = nullptr);

  // Loads the template file. False when the name is empty or names no file (nothing is said),
  // and when the reader refuses the file (Error() then says why); either way the report
  // loaded before stays.
  bool LoadFromFile(const QString& path);
  // Why the last load refused its file; empty when it did not.
  const QString& Error() const { return error_; }

  const frf::Template& Template() const { return report_; }
  // The file the report was loaded from or saved to; empty for a new report.
  const QString& FileName() const { return fileName_; }
  // The designer's saved result.
  void Assign(const frf::Template& report, const QString& fileName);

  // A new report: one A4 page and nothing on it.
  static frf::Template EmptyReport();

 private:
  frf::Template report_ = EmptyReport();
  QString fileName_;
  QString error_;
};

class TfrDesigner : public QObject {
  Q_OBJECT

 public:
  TfrDesigner(const billdesigner::BillDesignerServices& services, QObject* parent = nullptr);

  // Opens the designer on the report and returns when it is closed; what was saved there is
  // in the report and its file.
  void ShowDesigner(TfrReport& report, QWidget* parent = nullptr);

 private:
  const billdesigner::BillDesignerServices& services_;
};
