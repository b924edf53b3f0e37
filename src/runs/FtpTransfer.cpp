#include "FtpTransfer.h"

#include "FetchPlan.h"
#include "RemotePath.h"
#include "RemoteServer.h"
#include "RemoteSession.h"
#include "SshHostKeys.h"
#include "platform/FileIO.h"

#include <QDir>
#include <QUtf8StringView>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrum {

namespace {

enum class Kind { Cd, Dir, Get, Delete, Close };

QString fileName(const QString &path) {
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// "remote local": either name may hold blanks. The split taken is the first
// blank at which both sides end in the same file name (as every GET of the
// download does), else the first blank.
bool splitGetArguments(const QString &arguments, QString &remote, QString &local) {
  qsizetype first = -1;
  for (qsizetype i = arguments.indexOf(QLatin1Char(' ')); i >= 0;
       i = arguments.indexOf(QLatin1Char(' '), i + 1)) {
    if (first < 0)
      first = i;
    const QString left = arguments.left(i), right = arguments.mid(i + 1);
    if (!left.isEmpty() && fileName(left) == fileName(right)) {
      first = i;
      break;
    }
  }
  if (first <= 0 || first == arguments.size() - 1)
    return false;
  remote = arguments.left(first);
  local = arguments.mid(first + 1);
  return true;
}

// The local file's size and time (-1 when there is none), through a link.
FileFacts localFacts(const QString &path) {
  struct stat facts {};
  if (::stat(bytesOfName(path).constData(), &facts) != 0 || !S_ISREG(facts.st_mode))
    return {};
  return {qint64(facts.st_size), qint64(facts.st_mtim.tv_sec)};
}

// length bytes of the local file from offset on (fewer when it is shorter).
QByteArray localBytes(const QString &path, qint64 offset, qint64 length) {
  QByteArray bytes;
  const int fd = ::open(bytesOfName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return bytes;
  bytes.resize(length);
  qint64 got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, bytes.data() + got, size_t(length - got), offset + got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += n;
  }
  ::close(fd);
  bytes.truncate(got);
  return bytes;
}

bool changedBetween(const RemoteFileInfo &before, const RemoteFileInfo &after, qint64 received) {
  if (after.size >= 0 && after.size != received)
    return true;
  return before.modified >= 0 && after.modified >= 0 && before.modified != after.modified;
}

} // namespace

struct FtpTransfer::Job {
  Kind kind;
  QString argument, local;
  SessionSettings settings;
  bool durable;
  bool changedOnly;
};

// One GET: the part file and what the server said of the file before.
struct FtpTransfer::Fetch {
  QString path, local;
  bool durable = true;
  bool changedOnly = false;
  bool wholeOnly = false; // resuming failed once: no more attempts
  int attempt = 0;
  RemoteFileInfo before;
  FetchPlan plan;
  QByteArray overlap; // the local copy's end, to compare with the first bytes
  bool mismatch = false;
  std::unique_ptr<ReplacingFile> file;
  qint64 received = 0; // bytes of this GET, from plan.from on
};

FtpTransfer::FtpTransfer(QObject *parent)
    : QObject(parent), session_(std::make_unique<RemoteSession>()) {
  connect(session_.get(), &RemoteSession::StateReached, this,
          [this](FtpState state) { post(state); });
  connect(session_.get(), &RemoteSession::PeerAccepted, this, [this](const QString &text) {
    QMetaObject::invokeMethod(
        this,
        [this, generation = generation_, text] {
          if (generation == generation_)
            emit PeerAccepted(text);
        },
        Qt::QueuedConnection);
  });
  connect(session_.get(), &RemoteSession::Received, this, [this](qint64 bytes) {
    progressDone_ = std::max<qint64>(0, bytes - progressBase_);
    if (progressPosted_)
      return;
    progressPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, generation = generation_] {
          progressPosted_ = false;
          if (generation == generation_)
            emit Progress(progressDone_, progressTotal_);
        },
        Qt::QueuedConnection);
  });
}

FtpTransfer::~FtpTransfer() {
  ++generation_;
  jobs_.clear();
  session_->abort();
}

bool FtpTransfer::Execute(const QString &command) {
  const qsizetype blank = command.indexOf(QLatin1Char(' '));
  const QString verb = (blank < 0 ? command : command.left(blank)).toUpper();
  const QString argument = blank < 0 ? QString() : command.mid(blank + 1);
  SessionSettings settings;
  settings.server = parseRemoteServer(RemoteHost);
  settings.port = RemotePort;
  settings.user = UserName;
  settings.password = Password;
  settings.proxy = Proxy;
  settings.timeoutSeconds = RequestTimeout;
  settings.pinFile = CertificatePinFile;
  settings.knownHostsFile = KnownHostsFile.isEmpty() ? userKnownHostsFile() : KnownHostsFile;
  settings.home = QDir::homePath();
  settings.acceptUnknownPeer = AcceptUnknownPeer;
  Job job{Kind::Cd, argument, {}, settings, DurableGet, FetchChangedOnly};
  if (verb == QLatin1String("CD"))
    job.kind = Kind::Cd;
  else if (verb == QLatin1String("DIR"))
    job.kind = Kind::Dir;
  else if (verb == QLatin1String("DELETE"))
    job.kind = Kind::Delete;
  else if (verb == QLatin1String("CLOSE") || verb == QLatin1String("QUIT"))
    job.kind = Kind::Close;
  else if (verb == QLatin1String("GET")) {
    job.kind = Kind::Get;
    if (!splitGetArguments(argument, job.argument, job.local))
      return false;
  } else
    return false;
  if (job.kind != Kind::Close &&
      (settings.server.host.isEmpty() || settings.server.protocol == TransferProtocol::Unknown))
    return false;
  jobs_.push_back(std::move(job));
  ++pending_;
  QMetaObject::invokeMethod(this, &FtpTransfer::startNext, Qt::QueuedConnection);
  return true;
}

void FtpTransfer::Cancel() {
  pending_ -= int(jobs_.size()) + (running_ ? 1 : 0);
  jobs_.clear();
  ++generation_;
  running_ = false;
  session_->abort(); // a GET's part file goes with its sink
}

QString FtpTransfer::GetChunk(int size) {
  const QString chunk = response_.mid(responseRead_, qMax(size, 0));
  responseRead_ += chunk.size();
  if (chunk.isEmpty()) {
    response_ = QString(); // read whole: a long listing is not held twice
    responseRead_ = 0;
  }
  return chunk;
}

void FtpTransfer::post(FtpState state) {
  QMetaObject::invokeMethod(
      this,
      [this, generation = generation_, state] {
        if (generation == generation_)
          emit StateChanged(state);
      },
      Qt::QueuedConnection);
}

// Reports the running command's end after the states it posted.
void FtpTransfer::finish(const TransferError &error, const QString &response) {
  running_ = false;
  QMetaObject::invokeMethod(
      this,
      [this, generation = generation_, error, response] {
        --pending_;
        if (generation != generation_)
          return;
        responseCode_ = error.code;
        responseInfo_ = error.text;
        acceptOption_ = error.acceptOption;
        oneFile_ = error.concernsOneFile();
        response_ = response;
        responseRead_ = 0;
        emit StateChanged(error.failed() ? FtpState::Error : FtpState::ResponseCompleted);
      },
      Qt::QueuedConnection);
  QMetaObject::invokeMethod(this, &FtpTransfer::startNext, Qt::QueuedConnection);
}

void FtpTransfer::startNext() {
  if (running_ || jobs_.empty())
    return;
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  if (job.kind == Kind::Close) {
    const bool wasConnected = session_->connected();
    if (wasConnected)
      post(FtpState::Disconnecting);
    session_->close();
    if (wasConnected)
      post(FtpState::Disconnected);
    QMetaObject::invokeMethod(
        this, [this] { --pending_; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &FtpTransfer::startNext, Qt::QueuedConnection);
    return;
  }
  running_ = true;
  session_->configure(job.settings);
  switch (job.kind) {
  case Kind::Cd:
    session_->changeFolder(job.argument, [this](const TransferError &error) {
      if (!error.failed())
        post(FtpState::ReceivingResponse);
      finish(error);
    });
    break;
  case Kind::Dir:
    session_->list(job.argument, [this](const TransferError &error, const QByteArray &names) {
      if (error.failed())
        return finish(error);
      post(FtpState::ReceivingResponse);
      // Names that are not UTF-8 keep their bytes (nameFromBytes).
      QString response;
      if (QUtf8StringView(names).isValidUtf8())
        response = QString::fromUtf8(names);
      else
        for (qsizetype start = 0; start < names.size();) {
          const qsizetype end = names.indexOf("\r\n", start);
          response += nameFromBytes(names.mid(start, end - start)) + QLatin1String("\r\n");
          start = end + 2;
        }
      finish({}, response + QLatin1String("\r\n"));
    });
    break;
  case Kind::Get: {
    auto fetch = std::make_shared<Fetch>();
    fetch->path = job.argument;
    fetch->local = job.local;
    fetch->durable = job.durable;
    fetch->changedOnly = job.changedOnly;
    runGet(fetch);
    break;
  }
  case Kind::Delete: runDelete(job.argument); break;
  case Kind::Close: break;
  }
}

// The size first (with the time, when only what changed is fetched), then
// the bytes into a part file, then the size again: the part file takes the
// name only when the server holds as many bytes as arrived.
void FtpTransfer::runGet(const std::shared_ptr<Fetch> &fetch) {
  session_->stat(
      fetch->path, fetch->changedOnly,
      [this, fetch](const TransferError &statError, const RemoteFileInfo &before) {
        if (statError.failed() && !statError.concernsOneFile())
          return finish(statError); // no connection: the GET could not do better
        fetch->before = before;
        fetch->plan = {};
        if (fetch->changedOnly && !fetch->wholeOnly)
          fetch->plan = planFetch(localFacts(fetch->local), {before.size, before.modified});
        if (fetch->plan.kind == FetchPlan::Kind::Skip) {
          fetchedPath_ = session_->resolve(fetch->path);
          fetchedBytes_ = before.size;
          lastGet_ = {GetResult::Kind::Unchanged, before.size, 0};
          return finish({});
        }
        WriteOptions options;
        options.durable = fetch->durable;
        options.mayWriteInPlace = false;
        options.temporaryTag = kDownloadPartTag;
        if (fetch->changedOnly)
          options.modifiedTime = before.modified;
        fetch->file = std::make_unique<ReplacingFile>(fetch->local, options);
        Result r = fetch->file->open();
        fetch->overlap.clear();
        if (r.ok() && fetch->plan.kind == FetchPlan::Kind::Resume) {
          // The part file starts as a copy of the local file; the bytes
          // that arrive first must equal its end.
          const FetchPlan &plan = fetch->plan;
          fetch->overlap = localBytes(fetch->local, plan.from, plan.overlap);
          if (fetch->overlap.size() == plan.overlap)
            r = fetch->file->copyFrom(fetch->local, plan.from + plan.overlap);
          if (fetch->overlap.size() != plan.overlap || !r.ok()) {
            fetch->file.reset(); // the local file changed meanwhile: take it all
            fetch->wholeOnly = true;
            return runGet(fetch);
          }
        }
        if (!r.ok()) {
          fetch->file.reset();
          return finish(TransferError::local(r.error));
        }
        receive(fetch);
      });
}

// Streams the server's bytes from the plan's offset into the part file.
void FtpTransfer::receive(const std::shared_ptr<Fetch> &fetch) {
  const FetchPlan &plan = fetch->plan;
  progressBase_ = plan.from + plan.overlap;
  progressTotal_ = fetch->before.size >= 0 ? fetch->before.size - progressBase_ : -1;
  progressDone_ = 0;
  fetch->received = 0;
  fetch->mismatch = false;
  auto sink = [fetch](const char *data, qint64 size) -> QString {
    if (!fetch->file)
      return QStringLiteral("the part file is gone");
    const qint64 compared = std::min(fetch->received, qint64(fetch->overlap.size()));
    if (const qint64 n = std::min(size, fetch->overlap.size() - compared); n > 0) {
      if (std::memcmp(data, fetch->overlap.constData() + compared, size_t(n)) != 0) {
        fetch->mismatch = true;
        return QStringLiteral("the local copy does not end as the server's file does there");
      }
      fetch->received += n;
      data += n;
      size -= n;
    }
    if (Result r = fetch->file->write(data, size); !r.ok())
      return r.error;
    fetch->received += size;
    return {};
  };
  session_->get(fetch->path, plan.from, sink, [this, fetch](const TransferError &error) {
    // Not the file the local copy began (its end differs, or the server
    // holds less than that end), or no start at an offset: take it all.
    const bool resumed = fetch->plan.kind == FetchPlan::Kind::Resume;
    const bool shortOfOverlap = !error.failed() && fetch->received < fetch->overlap.size();
    if (resumed && (fetch->mismatch || error.offsetRefused || shortOfOverlap)) {
      fetch->file.reset();
      fetch->wholeOnly = true;
      return runGet(fetch);
    }
    if (error.failed()) {
      fetch->file.reset(); // removes the part file
      return finish(error);
    }
    completeGet(fetch);
  });
}

// Asks the size again; the part file takes the name only when the server
// holds what arrived, else the file is fetched once more.
void FtpTransfer::completeGet(const std::shared_ptr<Fetch> &fetch) {
  session_->stat(
      fetch->path, false, [this, fetch](const TransferError &, const RemoteFileInfo &after) {
        const qint64 length = fetch->plan.from + fetch->received;
        // A server that cannot tell (no SIZE) is taken at its data's end.
        if (changedBetween(fetch->before, after, length)) {
          fetch->file.reset();
          if (fetch->attempt++ == 0)
            return runGet(fetch);
          return finish(TransferError::changed(
              QStringLiteral("%1 changed on the server while it was fetched, twice (%2 bytes "
                             "received, the server now holds %3); the local copy is kept as it "
                             "was")
                  .arg(fetch->path)
                  .arg(length)
                  .arg(after.size)));
        }
        if (Result r = fetch->file->commit(); !r.ok()) {
          fetch->file.reset();
          return finish(TransferError::local(r.error));
        }
        fetch->file.reset();
        fetchedPath_ = session_->resolve(fetch->path);
        fetchedBytes_ = length;
        const qint64 kept = fetch->plan.from + fetch->plan.overlap;
        lastGet_ = fetch->plan.kind == FetchPlan::Kind::Resume
                       ? GetResult{GetResult::Kind::Resumed, kept, length - kept}
                       : GetResult{GetResult::Kind::Whole, 0, length};
        finish({});
      });
}

// The file just fetched is deleted only while the server holds exactly the
// bytes that were fetched: a log that grew since keeps its new lines.
void FtpTransfer::runDelete(const QString &path) {
  auto remove = [this, path] {
    session_->remove(path, [this](const TransferError &error) {
      if (!error.failed())
        post(FtpState::ReceivingResponse);
      finish(error);
    });
  };
  if (session_->resolve(path) != fetchedPath_)
    return remove();
  session_->stat(
      path, false, [this, path, remove](const TransferError &, const RemoteFileInfo &now) {
        if (now.size >= 0 && now.size != fetchedBytes_)
          return finish(TransferError::changed(
              QStringLiteral("%1 is not deleted on the server: it holds %2 bytes now, %3 were "
                             "fetched")
                  .arg(path)
                  .arg(now.size)
                  .arg(fetchedBytes_)));
        remove();
      });
}

} // namespace kestrum
