/*
 * Builds a non-modal window that lists the program folder's files matching a wildcard pattern and
 * cleans the unresolved entries out of one DNS cache file. Delete unresolved runs
 * DeleteUnresolvedDns on a QThread held in worker_. Progress and the result come back to the
 * window's thread through queued calls. finishCleanup joins and frees the thread, turns the button
 * back on, re-reads the list and reports. A non-null worker_ is what IsCleaning tests, and the
 * destructor waits on it before freeing it.
 */
#include "DeleteUnresolvedWindow.h"

#include "DialogFrame.h"
#include "platform/Messages.h"
#include "runs/DnsCleanup.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace kestrum {

DeleteUnresolvedWindow::DeleteUnresolvedWindow(const QString &programDir, Messages &messages,
                                               QWidget *parent)
    : QDialog(parent), programDir_(programDir), messages_(messages) {
  UseCloseButtonOnly(this);
  setWindowTitle(QStringLiteral("Delete unresolved DNS entries"));
  Pattern = new QLineEdit(QStringLiteral("*.KestrumDNS"));
  Pattern->setToolTip(
      QStringLiteral("Which files of the program folder to list (wildcards * and ?)"));
  FileSelect = new QListWidget;
  FileSelect->setToolTip(QStringLiteral("Click the DNS cache file to clean"));
  DelUn = new QPushButton(QStringLiteral("Delete unresolved"));
  DelUn->setToolTip(QStringLiteral("Remove the entries that could not be resolved; the file is "
                                   "kept as \"Old <name>\" first"));
  // Stays off until a file is clicked, so no clean-up starts without a chosen name.
  DelUn->setEnabled(false);
  MProg = new QProgressBar;
  MProg->setRange(0, 100);
  MProg->setValue(0);
  OKBut = new QPushButton(QStringLiteral("Close"));

  auto *patternLabel = new QLabel(QStringLiteral("&Pattern:"));
  patternLabel->setBuddy(Pattern);
  auto *layout = new QGridLayout(this);
  layout->addWidget(patternLabel, 0, 0);
  layout->addWidget(Pattern, 0, 1, 1, 2);
  layout->addWidget(FileSelect, 1, 0, 1, 3);
  layout->addWidget(MProg, 2, 0, 1, 3);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(DelUn);
  buttons->addWidget(OKBut);
  layout->addLayout(buttons, 3, 0, 1, 3);
  layout->setColumnStretch(1, 1);

  // Every edit of the pattern re-reads the folder; clearing the list also drops the current
  // selection.
  connect(Pattern, &QLineEdit::textChanged, this, &DeleteUnresolvedWindow::RefreshFileList);
  connect(FileSelect, &QListWidget::itemClicked, this,
          [this] { DelUn->setEnabled(!IsCleaning()); });
  connect(DelUn, &QPushButton::clicked, this, &DeleteUnresolvedWindow::DelUn_Click);
  connect(OKBut, &QPushButton::clicked, this, &QDialog::close);
  RefreshFileList();
  resize(460, 340);
}

DeleteUnresolvedWindow::~DeleteUnresolvedWindow() {
  if (worker_) {
    worker_->wait(); // the clean-up finishes its file; it cannot be stopped halfway
    delete worker_;
  }
}

void DeleteUnresolvedWindow::RefreshFileList() {
  FileSelect->clear();
  const QDir dir(programDir_);
  FileSelect->addItems(dir.entryList({Pattern->text()}, QDir::Files, QDir::Name));
}

void DeleteUnresolvedWindow::DelUn_Click() {
  const QListWidgetItem *selected = FileSelect->currentItem();
  // The current item must also be selected; one that is current but not selected is refused with
  // the message.
  if (!selected || !FileSelect->selectedItems().contains(selected)) {
    messages_.show(QStringLiteral("Click the DNS cache file to clean in the list first."),
                   MessageIcon::Exclamation, QStringLiteral("Kestrum"));
    return;
  }
  const QString name = selected->text();
  // Turning the button off before the thread starts keeps a second click from starting another
  // worker on the same file.
  DelUn->setEnabled(false);
  MProg->setValue(0);
  // The window waits for the worker before it goes, so `this` outlives it.
  worker_ = QThread::create([this, name] {
    DnsCleanupCounts counts;
    const Result r = DeleteUnresolvedDns(
        programDir_, name,
        [this](int percent) {
          // Repainted on the window's thread, only when the whole percent changes.
          QMetaObject::invokeMethod(
              this, [this, percent] { MProg->setValue(percent); }, Qt::QueuedConnection);
        },
        &counts);
    // The name, counts and error are captured by value, so they still exist when the call runs on
    // the window's thread after the worker's locals are gone.
    QMetaObject::invokeMethod(
        this, [this, name, counts, error = r.error] { finishCleanup(name, counts, error); },
        Qt::QueuedConnection);
  });
  worker_->start();
}

void DeleteUnresolvedWindow::finishCleanup(const QString &name, const DnsCleanupCounts &counts,
                                           const QString &error) {
  // The worker posts this call as its last step, so wait returns once its thread has ended; only
  // then may the QThread be deleted.
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  DelUn->setEnabled(true);
  if (error.isEmpty()) {
    // The new backup is listed at once; the cleaned file stays selected so
    // the button goes on working on it.
    RefreshFileList();
    // The cleaned file is found again by its exact name, because RefreshFileList replaced every
    // item in the list.
    const QList<QListWidgetItem *> cleaned = FileSelect->findItems(name, Qt::MatchExactly);
    if (!cleaned.isEmpty())
      FileSelect->setCurrentItem(cleaned.first());
    messages_.show(QStringLiteral("Unresolved DNS Data deleted\n\n%1 unresolved entries removed, "
                                  "%2 kept; the old file is 'Old %3'")
                       .arg(counts.removed)
                       .arg(counts.kept)
                       .arg(name),
                   MessageIcon::Information, QStringLiteral("Message"));
  } else
    messages_.show(QStringLiteral("The unresolved entries could not be deleted: %1\n\n"
                                  "The DNS cache file is unchanged.")
                       .arg(error),
                   MessageIcon::Exclamation, QStringLiteral("Kestrum"));
  // Emitted after success and failure alike, once the button is back on.
  emit cleanupFinished();
}

} // namespace kestrum
