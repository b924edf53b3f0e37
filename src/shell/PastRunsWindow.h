#pragma once

#include <QDialog>

#include <functional>

class QTableWidget;

namespace kestrum {

// "Past runs": the program folder's run record, newest first, failed and
// stopped runs marked with their reason; a double click on a run opens its
// report. Shown not modal; read afresh each time it opens.
class PastRunsWindow : public QDialog {
  Q_OBJECT
public:
  using OpenReport = std::function<void(const QString &report)>;
  PastRunsWindow(const QString &programDir, OpenReport openReport, QWidget *parent = nullptr);

  QTableWidget *table() const { return table_; }

private:
  QTableWidget *table_;
};

} // namespace kestrum
