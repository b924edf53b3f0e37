/*
 * Runs one FtpDownload without a window and blocks in a local event loop until the download emits
 * Closed, then returns its result. PrintingView passes action texts, the results list and each
 * fetched-file line to print, and live progress to live. It drops the progress bar and the beep,
 * and answers a wait for Cancel with a queued cancel.
 */
#include "FetchLogs.h"

#include "PasswordKeyring.h"

#include <QEventLoop>
#include <QTimer>

namespace kestrum {

namespace {

class PrintingView : public DownloadView {
public:
  explicit PrintingView(const std::function<void(const QString &)> &print) : print_(print) {}
  FtpDownload *download = nullptr;

  void SetCurrentAction(const QString &text) override {
    // Empty texts, which only clear a window's action line, print nothing.
    if (!text.isEmpty())
      print_(text);
  }
  void SetProgressMaximum(int) override {}
  void SetProgressValue(int) override {}
  void Beep() override {}
  void ShowResults(const QStringList &files, const QString &) override {
    print_(QStringLiteral("These files have been found and downloaded:"));
    for (const QString &file : files)
      print_(QStringLiteral("  ") + file);
  }
  // The zero-delay timer runs the cancel after ShowError has returned. With download as context,
  // the call is dropped if the download is destroyed first.
  void AwaitCancel() override {
    // Pressed once the error text has been handled, like a user's click.
    QTimer::singleShot(0, download, [d = download] { d->CancelBut_Click(); });
  }
  void CloseWindow() override {}
  void SetTransferText(const QString &text) override {
    if (live_)
      live_(text);
  }
  void FileFetched(const QString &line) override { print_(line); }
  std::function<void(const QString &)> live_;

private:
  std::function<void(const QString &)> print_;
};

} // namespace

DownloadResult FetchLogs(const ProfileSettings &settings, const QString &programDir,
                         const std::function<void(const QString &)> &print, const FetchTrust &trust,
                         const std::function<void(const QString &)> &live) {
  PrintingView view(print);
  view.live_ = live;
  SecretServiceKeyring keyring;
  FtpDownload download(WithKeyringPassword(settings, keyring), programDir, view, 0, trust);
  // The download only starts on its start timer, which fires once the loop below runs, so setting
  // this after construction is in time for AwaitCancel.
  view.download = &download;
  QEventLoop loop;
  // Queued, so the loop quits only after the code emitting Closed has returned.
  QObject::connect(&download, &FtpDownload::Closed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  loop.exec();
  return download.Result();
}

} // namespace kestrum
