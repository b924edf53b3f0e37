/*
 * Shows the program folder's run record as a read-only table, one row per recorded run, with the
 * record's order reversed so the last recorded run is on top. The constructor does all the work in
 * one pass: it reads the record, fills the table, wires a double-click to the openReport callback,
 * and adds a heading and a Close button. A run whose outcome is not "succeeded" gets a cross
 * prefix, dark red bold text and its reason as a tooltip. A read failure does not stop the window;
 * it only replaces the heading text.
 */
#include "PastRunsWindow.h"

#include "runs/RunPipeline.h"
#include "runs/RunRecord.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrum {
namespace {

// The order must match the header labels set on the table. ColumnCount must stay last, because it
// sets the table's column count.
enum Column {
  StartColumn,
  OutcomeColumn,
  ProfileColumn,
  LinesReadColumn,
  RequestsColumn,
  TimeColumn,
  ReportColumn,
  ReasonColumn,
  ColumnCount
};

// Cells can be selected but not edited, since ItemIsEditable is left out. Vertical centring is
// always added to the given horizontal alignment.
QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft) {
  auto *item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  item->setTextAlignment(alignment | Qt::AlignVCenter);
  return item;
}

// A negative count shows as "-", so a value that was not recorded is not shown as 0. Other values
// get the default locale's grouping, e.g. 12345 becomes "12,345" in an English locale.
QString count(qint64 n) {
  return n < 0 ? QStringLiteral("-") : QLocale().toString(n);
}

} // namespace

PastRunsWindow::PastRunsWindow(const QString &programDir, OpenReport openReport, QWidget *parent)
    : QDialog(parent), table_(new QTableWidget(this)) {
  setWindowTitle(QStringLiteral("Past runs"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  QList<RunRecordEntry> runs;
  // The result is kept only for the heading; the table is filled from whatever runs holds
  // afterwards.
  const Result read = ReadRunRecord(programDir, runs);
  // After reversing, the entry read last lands in row 0.
  std::reverse(runs.begin(), runs.end());

  table_->setColumnCount(ColumnCount);
  table_->setHorizontalHeaderLabels({QStringLiteral("Started"), QStringLiteral("Outcome"),
                                     QStringLiteral("Profile"), QStringLiteral("Lines read"),
                                     QStringLiteral("Requests"), QStringLiteral("Time"),
                                     QStringLiteral("Report"), QStringLiteral("Why")});
  table_->setRowCount(int(runs.size()));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->setWordWrap(false);
  for (int row = 0; row < runs.size(); ++row) {
    const RunRecordEntry &run = runs[row];
    // Only the exact text "succeeded" counts as success; any other outcome, such as a stop, is
    // marked.
    const bool succeeded = run.outcome == QLatin1String("succeeded");
    table_->setItem(row, StartColumn,
                    cell(run.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                         QStringLiteral(" (") + run.trigger + QLatin1Char(')')));
    auto *outcome = cell(succeeded ? run.outcome : QStringLiteral("✗ ") + run.outcome);
    if (!succeeded) {
      outcome->setForeground(QColor(0xb0, 0x00, 0x20));
      QFont bold = outcome->font();
      bold.setBold(true);
      outcome->setFont(bold);
      outcome->setToolTip(run.reason);
    }
    table_->setItem(row, OutcomeColumn, outcome);
    table_->setItem(row, ProfileColumn, cell(run.profile));
    table_->setItem(row, LinesReadColumn, cell(count(run.linesRead), Qt::AlignRight));
    table_->setItem(row, RequestsColumn, cell(count(run.requests), Qt::AlignRight));
    // The elapsed time is trimmed of surrounding whitespace so that it lines up right-aligned.
    table_->setItem(row, TimeColumn, cell(FormatElapsed(run.seconds).trimmed(), Qt::AlignRight));
    table_->setItem(row, ReportColumn, cell(run.report));
    table_->setItem(row, ReasonColumn, cell(run.reason));
  }
  // Columns are sized to their contents before the last one is set to stretch, so Why takes
  // whatever width is left.
  table_->resizeColumnsToContents();
  table_->horizontalHeader()->setStretchLastSection(true);
  // The report path is taken from the Report cell of the clicked row, whichever column was
  // double-clicked.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this, openReport](int row, int) {
    if (const QTableWidgetItem *report = table_->item(row, ReportColumn))
      openReport(report->text());
  });

  auto *layout = new QVBoxLayout(this);
  QString heading = runs.isEmpty() ? QStringLiteral("No run has been recorded yet.")
                                   : QStringLiteral("Newest first; double-click a run to open "
                                                    "its report.");
  // A read error replaces both the empty-record text and the newest-first text.
  if (!read.ok())
    heading = QStringLiteral("The run record cannot be read: ") + read.error;
  layout->addWidget(new QLabel(heading));
  layout->addWidget(table_);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // The Close button emits rejected, and that signal closes the window.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  layout->addWidget(buttons);
  resize(960, 420);
}

} // namespace kestrum
