#include "FtpDownload.h"

#include "CertificatePins.h"
#include "NumberText.h"
#include "RemotePath.h"
#include "RemoteServer.h"
#include "TerminationWatch.h"
#include "platform/FileIO.h"
#include "platform/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace kestrum {

namespace {

constexpr int kChunkSize = 1024;

// By the name's own bytes; a dangling link counts.
bool existsLocally(const QString &path) {
  struct stat facts {};
  return ::lstat(bytesOfName(path).constData(), &facts) == 0;
}

// The local folder the files go to, with a trailing '/'.
QString localFolderFor(const QString &profileDir, const QString &programDir) {
  if (profileDir.isEmpty())
    return withTrailingSlash(programDir);
  const QString folder =
      QDir::isRelativePath(profileDir) ? withTrailingSlash(programDir) + profileDir : profileDir;
  return withTrailingSlash(QDir::cleanPath(folder));
}

bool hasControlCharacter(const QString &text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      return true;
  return false;
}

// A listed name that may be fetched: not empty, not "." or "..", no '/' or
// '\\', no control characters (it could otherwise leave the folder).
// "access..log" is a name like any other.
bool isSafeName(const QString &name) {
  return !name.isEmpty() && name != QLatin1String(".") && !isClimbingName(name) &&
         !hasControlCharacter(name);
}

// The settings with a remote directory that ends in '/', as the file names
// are joined to it without a separator (an empty one stays empty: the
// server's starting folder).
ProfileSettings withRemoteDirSlash(ProfileSettings settings) {
  QString &dir = settings.FtpRemoteDir;
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
    dir += QLatin1Char('/');
  return settings;
}

} // namespace

FtpDownload::FtpDownload(const ProfileSettings &settings, const QString &programDir,
                         DownloadView &view, int startDelayMs, const FetchTrust &trust,
                         QObject *parent)
    : QObject(parent), settings_(withRemoteDirSlash(settings)),
      localFolder_(localFolderFor(settings.ProfileDir, programDir)), programDir_(programDir),
      trust_(trust), view_(view) {
  connect(&Downloader_, &FtpTransfer::StateChanged, this, &FtpDownload::Downloader_StateChanged);
  connect(&Downloader_, &FtpTransfer::Progress, this, [this](qint64 done, qint64 total) {
    progress_.Update(done, total, clock_.elapsed());
    if (progress_.Due(clock_.elapsed()))
      view_.SetTransferText(progress_.Text());
  });
  clock_.start();
  connect(&Downloader_, &FtpTransfer::PeerAccepted, this,
          [this](const QString &text) { view_.SetCurrentAction(text); });
  StartT.setInterval(startDelayMs);
  connect(&StartT, &QTimer::timeout, this, &FtpDownload::StartT_Timer);
  // A signal ends the exchange the clean way (the part file of the running
  // GET goes), then takes its course.
  connect(&termination_, &TerminationWatch::Terminating, this, [this](int signal) {
    StartT.stop();
    Downloader_.Cancel();
    termination_.pass(signal);
  });
  StartT.start();
}

void FtpDownload::StartT_Timer() {
  StartT.stop();
  if (Downloader_.StillExecuting())
    Downloader_.Cancel();
  Init();
}

void FtpDownload::Init() {
  if (!LetEventsRun())
    return;
  view_.SetCurrentAction(QString());

  Downloader_.RemoteHost = settings_.FtpServer;
  const RemoteServer server = parseRemoteServer(settings_.FtpServer);
  if (server.protocol == TransferProtocol::Unknown) {
    ShowError(QStringLiteral("error: FtpServer \"%1\" names a protocol other than ftp://, "
                             "ftps:// and sftp://")
                  .arg(settings_.FtpServer));
    return;
  }
  const int port = server.port(settings_.FtpPort);
  if (port == 0) {
    ShowError(QStringLiteral("error: FtpPort \"%1\" is not a port number (1 to 65535)")
                  .arg(settings_.FtpPort));
    return;
  }
  // CR LF in a field would reach the server as a command of its own.
  const std::pair<const char *, const QString &> sentFields[] = {
      {"FtpServer", settings_.FtpServer},           {"FtpUser", settings_.FtpUser},
      {"FtpPassword", settings_.FtpPassword},       {"FtpRemoteDir", settings_.FtpRemoteDir},
      {"FtpRemoteFiles", settings_.FtpRemoteFiles}, {"FtpProxy", settings_.FtpProxy}};
  for (const auto &[field, value] : sentFields)
    if (hasControlCharacter(value)) {
      ShowError(QStringLiteral("error: %1 holds a control character (a line break or another), "
                               "which would reach the server as a command of its own; nothing "
                               "was sent")
                    .arg(QLatin1String(field)));
      return;
    }
  // Part files of a download that was killed are not part of any log.
  if (const QStringList stale = removeStaleTemporaries(localFolder_, kDownloadPartTag);
      !stale.isEmpty())
    view_.SetCurrentAction(QStringLiteral("removed %1 part file(s) left by an interrupted download")
                               .arg(stale.size()));
  Downloader_.RemotePort = port;
  Downloader_.RequestTimeout = qMax(settings_.FtpTimeout, 0);
  Downloader_.Password = settings_.FtpPassword;
  Downloader_.UserName = settings_.FtpUser;
  // A fetched file must be on the disk before its remote copy goes.
  Downloader_.DurableGet = isTrue(settings_.FtpDeleteAfterDownload);
  // Overwriting brings a local copy up to date: only what changed travels.
  Downloader_.FetchChangedOnly = isTrue(settings_.FtpOverwriteLocal);
  if (isTrue(settings_.FtpUseProxy))
    Downloader_.Proxy = settings_.FtpProxy;
  Downloader_.CertificatePinFile =
      withTrailingSlash(programDir_) + QLatin1String(kCertificatePinFileName);
  Downloader_.AcceptUnknownPeer =
      server.protocol == TransferProtocol::Sftp ? trust_.acceptHostKey : trust_.acceptCertificate;

  Step = DownloadStep::ChangeFolder;
  CurrentFileIndex = 0;
  FileCount = 0;
  Files.reset();

  view_.SetCurrentAction(QStringLiteral("changing to path on host"));
  if (!Downloader_.Execute(QStringLiteral("CD ") + settings_.FtpRemoteDir)) {
    Downloader_.Cancel();
    outcome_ = DownloadOutcome::NotStarted;
    CloseWindow();
    return;
  }
  LetEventsRun();
}

void FtpDownload::Downloader_StateChanged(FtpState state) {
  // Once closing, only the end of the connection is still shown.
  if (closing_ && state != FtpState::Disconnecting && state != FtpState::Disconnected)
    return;
  const bool deleteAfter = isTrue(settings_.FtpDeleteAfterDownload);
  switch (state) {
  case FtpState::ResolvingHost: view_.SetCurrentAction(QStringLiteral("resolving host...")); break;
  case FtpState::HostResolved: view_.SetCurrentAction(QStringLiteral("host resolved")); break;
  case FtpState::Connecting: view_.SetCurrentAction(QStringLiteral("connecting to host...")); break;
  case FtpState::Connected: view_.SetCurrentAction(QStringLiteral("connected")); break;
  case FtpState::ReceivingResponse:
    if (Step == DownloadStep::List)
      view_.SetCurrentAction(QStringLiteral("receiving directory..."));
    else if (Step == DownloadStep::FinishFile)
      view_.SetCurrentAction(progressText(deleteAfter ? QStringLiteral("erasing file")
                                                      : QStringLiteral("receiving file")) +
                             QLatin1String("..."));
    else if (Step == DownloadStep::GetBeforeDelete)
      view_.SetCurrentAction(progressText(QStringLiteral("receiving file")) + QLatin1String("..."));
    break;
  case FtpState::Disconnecting:
    view_.SetCurrentAction(QStringLiteral("disconnecting from host..."));
    break;
  case FtpState::Disconnected:
    view_.SetCurrentAction(QStringLiteral("disconnected"));
    CloseWindow();
    break;
  case FtpState::Error: {
    QString text = QStringLiteral("error:") + numberText(Downloader_.ResponseCode()) +
                   QLatin1String(" - ") + Downloader_.ResponseInfo();
    if (const QString option = Downloader_.AcceptOption(); !option.isEmpty())
      text += QStringLiteral(". If that is the server's, accept it with: kestrum-cli fetch %1 %2")
                  .arg(option, trust_.profileFile.isEmpty() ? QStringLiteral("PROFILE")
                                                            : trust_.profileFile);
    // One file that fails is reported; the others are still fetched, and
    // the download ends in the error.
    const bool fileStep = Step == DownloadStep::FinishFile || Step == DownloadStep::GetBeforeDelete;
    if (fileStep && Downloader_.FailureConcernsOneFile()) {
      if (fileErrors_.isEmpty())
        errorText_ = text;
      fileErrors_ << Files.value(CurrentFileIndex);
      view_.SetCurrentAction(text);
      FileDone();
      break;
    }
    ShowError(text);
    break;
  }
  case FtpState::ResponseCompleted: Completed(); break;
  default: break;
  }
}

void FtpDownload::Completed() {
  view_.SetCurrentAction(QStringLiteral("completed"));
  const bool deleteAfter = isTrue(settings_.FtpDeleteAfterDownload);
  switch (Step) {
  case DownloadStep::ChangeFolder:
    Step = DownloadStep::List;
    view_.SetCurrentAction(QStringLiteral("looking for files to download"));
    Downloader_.Execute(QStringLiteral("DIR ") + settings_.FtpRemoteFiles);
    break;
  case DownloadStep::List: {
    Step = deleteAfter ? DownloadStep::GetBeforeDelete : DownloadStep::FinishFile;
    Files.reset();
    QString response = GetStrFromChunk();
    if (closing_)
      return;
    ParseListing(std::move(response));
    if (closing_)
      return;
    if (FileCount == 0 || (!Files.value(1).contains(QLatin1Char('.')) && FileCount <= 1)) {
      if (FileCount == 0)
        view_.SetCurrentAction(settings_.FtpRemoteFiles.isEmpty()
                                   ? QStringLiteral("the folder on the server holds no file")
                                   : QStringLiteral("no file on the server matches ") +
                                         settings_.FtpRemoteFiles);
      Downloader_.Execute(QStringLiteral("CLOSE"));
      DoClose();
      return;
    }
    view_.SetProgressMaximum(FileCount);
    CurrentFileIndex = 1;
    if (!DoDownload())
      FileDone();
    break;
  }
  case DownloadStep::FinishFile:
    if (!deleteAfter) // else the DELETE after the GET
      view_.FileFetched(fetchedLine());
    FileDone();
    break;
  case DownloadStep::GetBeforeDelete:
    view_.FileFetched(fetchedLine());
    DoKill();
    view_.SetCurrentAction(progressText(QStringLiteral("Erasing file")));
    Step = DownloadStep::FinishFile;
    break;
  case DownloadStep::None: break;
  }
}

// A GET without DELETE, or a DELETE, has completed (or a file was not
// fetched): count it and go on with the next file that is fetched.
void FtpDownload::FileDone() {
  for (;;) {
    view_.SetProgressValue(CurrentFileIndex);
    if (CurrentFileIndex >= FileCount) {
      if (!fileErrors_.isEmpty()) {
        ShowError(errorText_ + QStringLiteral(" (%1 of %2 files not fetched: %3)")
                                   .arg(fileErrors_.size())
                                   .arg(FileCount)
                                   .arg(fileErrors_.join(QStringLiteral(", "))));
        return;
      }
      DoClose();
      return;
    }
    Step = isTrue(settings_.FtpDeleteAfterDownload) ? DownloadStep::GetBeforeDelete
                                                    : DownloadStep::FinishFile;
    ++CurrentFileIndex;
    if (DoDownload()) {
      view_.SetCurrentAction(progressText(QStringLiteral("Downloading file")));
      return;
    }
  }
}

// Each CR LF-terminated line is one entry; the last such line is not a
// file, and text behind the last CR LF is ignored.
void FtpDownload::ParseListing(QString response) {
  const QLatin1String crlf("\r\n");
  Files.reset(std::move(response));
  const QString &text = Files.text();
  qsizetype position = 0;
  for (qsizetype p = text.indexOf(crlf); p >= 0; p = text.indexOf(crlf, position)) {
    ++FileCount;
    Files.append(position, p - position);
    position = p + 2;
    if (!LetEventsRun())
      return;
  }
  if (FileCount > 0)
    --FileCount; // the last line stays in Files but is not counted
}

// Starts the GET of Files(CurrentFileIndex). False when nothing was sent:
// a local file of that name is kept, or the name could leave the folder.
bool FtpDownload::DoDownload() {
  const QString name = Files.value(CurrentFileIndex);
  if (!isSafeName(name)) {
    view_.SetCurrentAction(QStringLiteral("not fetched (unsafe name): ") + name);
    return false;
  }
  const QString local = localFolder_ + name;
  // An existing file is kept, or (when overwriting) brought up to date by
  // the GET, which fetches only what changed and renames the new copy over
  // it once whole: until then the old one stays.
  if (!isTrue(settings_.FtpOverwriteLocal) && existsLocally(local))
    return false;
  Downloader_.Execute(QStringLiteral("GET ") + settings_.FtpRemoteDir + name + QLatin1Char(' ') +
                      local);
  progress_.StartFile(name, CurrentFileIndex, FileCount, clock_.elapsed());
  return true;
}

void FtpDownload::DoKill() {
  Downloader_.Execute(QStringLiteral("DELETE ") + settings_.FtpRemoteDir +
                      Files.value(CurrentFileIndex));
}

void FtpDownload::DoClose() {
  if (closing_)
    return;
  closing_ = true;
  if (outcome_ == DownloadOutcome::Running)
    outcome_ = errorShown_ ? DownloadOutcome::Failed : DownloadOutcome::Finished;
  view_.SetCurrentAction(QStringLiteral("closing..."));
  if (isTrue(settings_.FtpShowDownloaded)) {
    view_.Beep();
    QStringList FList; // the results window's list
    for (int i = 1; i <= FileCount; ++i)
      if (const QString name = Files.value(i); isSafeName(name))
        FList.append(name);
    if (FileCount > 0)
      view_.ShowResults(FList, localFolder_);
  }
  Downloader_.Execute(QStringLiteral("QUIT"));
  while (Downloader_.StillExecuting())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  CloseWindow();
}

void FtpDownload::CancelBut_Click() {
  if (closing_)
    return;
  outcome_ = errorShown_ ? DownloadOutcome::Failed : DownloadOutcome::Cancelled;
  StartT.stop();
  Downloader_.Cancel();
  DoClose();
}

QString FtpDownload::GetStrFromChunk() {
  QString result;
  QString chunk = Downloader_.GetChunk(kChunkSize);
  LetEventsRun();
  while (!chunk.isEmpty() && !closing_) {
    result += chunk;
    LetEventsRun();
    chunk = Downloader_.GetChunk(kChunkSize);
  }
  return result;
}

void FtpDownload::ShowError(const QString &text) {
  errorShown_ = true;
  errorText_ = text;
  view_.SetCurrentAction(text);
  view_.AwaitCancel();
}

void FtpDownload::CloseWindow() {
  if (outcome_ == DownloadOutcome::Running)
    outcome_ = errorShown_ ? DownloadOutcome::Failed : DownloadOutcome::Finished;
  view_.CloseWindow();
  if (!closedSignalled_) {
    closedSignalled_ = true;
    emit Closed();
  }
}

bool FtpDownload::LetEventsRun() {
  QCoreApplication::processEvents();
  return !closing_;
}

QString FtpDownload::fetchedLine() {
  const FtpTransfer::GetResult get = Downloader_.LastGet();
  switch (get.kind) {
  case FtpTransfer::GetResult::Kind::Unchanged: return progress_.FinishUnchanged(clock_.elapsed());
  case FtpTransfer::GetResult::Kind::Resumed:
    return progress_.FinishResumed(get.kept, get.received, clock_.elapsed());
  case FtpTransfer::GetResult::Kind::Whole: break;
  }
  return progress_.FinishFile(clock_.elapsed());
}

QString FtpDownload::progressText(const QString &what) const {
  return what + numberText(CurrentFileIndex) + QLatin1Char('/') + QString::number(FileCount);
}

} // namespace kestrum
