/*
 * Implements the download dialog as the DownloadView that FtpDownload drives through the Set...,
 * ShowResults and CloseWindow calls. download_ is built last, from the settings with the keyring's
 * password filled in. It relies on keyring_ being declared before it. While the download runs,
 * Cancel, the close box and Esc all reach its cancel handler. ShowDownloadWindow runs the dialog
 * and returns the download's result once it closes.
 */
#include "frmDownload.h"

#include "DesktopActions.h"
#include "DialogFrame.h"
#include "frmShowRes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrum {

frmDownload::frmDownload(const ProfileSettings &settings, const QString &programDir,
                         QWidget *parent, int startDelayMs, ResultsPresenter showResults)
    : QDialog(parent), CurrentAction(new QLabel(this)), MainProgress(new QProgressBar(this)),
      TransferText(new QLabel(this)), CancelBut(new QPushButton(QStringLiteral("Cancel"), this)),
      showResults_(std::move(showResults)),
      download_(WithKeyringPassword(settings, keyring_), programDir, *this, startDelayMs) {
  UseCloseButtonOnly(this);
  setWindowTitle(QStringLiteral("Downloading..."));
  // At least two lines, and more when a long error text needs them; the
  // text can be selected, so a fingerprint or command in it can be copied.
  CurrentAction->setWordWrap(true);
  CurrentAction->setTextInteractionFlags(Qt::TextSelectableByMouse);
  CurrentAction->setMinimumWidth(380);
  // Two line spacings of the current font reserve room for a two-line message before any text
  // arrives.
  CurrentAction->setMinimumHeight(2 * CurrentAction->fontMetrics().lineSpacing());
  CurrentAction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  MainProgress->setRange(0, 1);
  MainProgress->setValue(0);
  MainProgress->setTextVisible(false);
  connect(CancelBut, &QPushButton::clicked, this, [this] { download_.CancelBut_Click(); });

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CancelBut);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(CurrentAction);
  layout->addWidget(MainProgress);
  layout->addWidget(TransferText);
  layout->addLayout(buttons);
  setMinimumSize(sizeHint());
}

void frmDownload::SetCurrentAction(const QString &text) {
  CurrentAction->setText(text);
  // heightForWidth gives the height the wrapped text needs at the label's current width. The
  // dialog only grows to fit a message and never shrinks back.
  if (const int needed = CurrentAction->heightForWidth(CurrentAction->width());
      needed > CurrentAction->height()) {
    CurrentAction->setMinimumHeight(needed);
    adjustSize();
  }
  // repaint draws immediately, so the message shows even if the caller blocks before returning to
  // the event loop.
  CurrentAction->repaint();
}

void frmDownload::SetTransferText(const QString &text) {
  TransferText->setText(text);
}

void frmDownload::SetProgressMaximum(int maximum) {
  // A range of 0 to 0 would make QProgressBar show a busy animation. For example, a maximum of 0
  // becomes 1.
  MainProgress->setMaximum(qMax(maximum, 1));
}

void frmDownload::SetProgressValue(int value) {
  MainProgress->setValue(value);
}

void frmDownload::Beep() {
  QApplication::beep();
}

void frmDownload::ShowResults(const QStringList &files, const QString &profileDir) {
  if (showResults_) {
    showResults_(files, profileDir);
    return;
  }
  QtDesktopActions desktop;
  frmShowRes results(files, profileDir, desktop, this);
  results.exec();
}

void frmDownload::CloseWindow() {
  done(QDialog::Accepted);
}

void frmDownload::reject() {
  // While running, closing becomes a cancel request and the dialog stays open until the download
  // ends and calls CloseWindow.
  if (download_.Outcome() == DownloadOutcome::Running)
    download_.CancelBut_Click();
  else
    QDialog::reject();
}

DownloadResult ShowDownloadWindow(const ProfileSettings &settings, const QString &programDir,
                                  QWidget *parent) {
  frmDownload window(settings, programDir, parent);
  window.exec();
  return window.Download().Result();
}

} // namespace kestrum
