/*
 * Keeps the program folder's run record, a tab-separated text file with a header line and one line
 * per finished run, oldest first. RunRecordLine and ParseRunRecordLine turn an entry into a line
 * and back, escaping backslashes, tabs and line ends so that each run stays on one line with
 * exactly nine fields. AppendRunRecord takes a lock on a file beside the record, reads the
 * record's lines, drops comments and the oldest runs, and rewrites the whole file atomically with
 * the new line last. ReadRunRecord reads the same bounded tail and parses it, and LastRunOf and
 * LastRunText pick a profile's latest run from that list.
 */
#include "RunRecord.h"

#include "platform/FileIO.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kestrum {
namespace {

// Far more than kRunRecordKeptRuns lines of ordinary paths and reasons; a
// larger file (grown by hand, or damaged) is read from its last part.
constexpr qint64 kMaxReadBytes = 16 << 20;
constexpr int kFieldCount = 9;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kHeader = QStringLiteral(
    "# start\tprofile\ttrigger\toutcome\treason\tlines read\trequests\tseconds\treport");

QString escaped(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
    case '\\': out += QLatin1String("\\\\"); break;
    case '\t': out += QLatin1String("\\t"); break;
    case '\n': out += QLatin1String("\\n"); break;
    case '\r': out += QLatin1String("\\r"); break;
    default: out += c;
    }
  }
  return out;
}

QString unescaped(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A backslash stays as it is only when it is the last character. Otherwise it and the next
    // character become one: \t, \n and \r give their control characters, and any other pair, such
    // as \\, gives the second character.
    if (c != QLatin1Char('\\') || i + 1 == text.size()) {
      out += c;
      continue;
    }
    switch (text[++i].unicode()) {
    case 't': out += QLatin1Char('\t'); break;
    case 'n': out += QLatin1Char('\n'); break;
    case 'r': out += QLatin1Char('\r'); break;
    default: out += text[i];
    }
  }
  return out;
}

// A negative count, the entries' "not known", is written as an empty field, which
// ParseRunRecordLine reads back as -1.
QString numberOrEmpty(qint64 value) {
  return value < 0 ? QString() : QString::number(value);
}

// The lines of the record's last kMaxReadBytes (a first line cut by that
// bound is dropped).
Result readRecordLines(const QString &path, QStringList &lines) {
  if (Result r = checkRegularFile(path, true); !r.ok())
    return r;
  QFile file(path);
  if (!file.exists())
    return {};
  if (!file.open(QIODevice::ReadOnly))
    return Result::failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  const qint64 size = file.size();
  // Past the bound, only the file's last kMaxReadBytes are read, and the tail's first line is
  // dropped because the seek may land inside it.
  const bool cut = size > kMaxReadBytes;
  if (cut)
    file.seek(size - kMaxReadBytes);
  const QByteArray bytes = file.read(kMaxReadBytes);
  lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (cut && !lines.isEmpty())
    lines.removeFirst();
  return {};
}

// An exclusive lock on a file beside the record, held while it lives.
class RecordLock {
public:
  explicit RecordLock(const QString &programDir) {
    const QByteArray path = QFile::encodeName(programDir + QStringLiteral(".runs.log.lock"));
    // O_CLOEXEC keeps child processes from inheriting the descriptor and, with it, the lock.
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error_ = QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    // Blocks until the lock is free and retries when a signal interrupts the wait; the lock goes
    // when the destructor closes the descriptor.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
      }
    }
  }
  ~RecordLock() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  RecordLock(const RecordLock &) = delete;
  RecordLock &operator=(const RecordLock &) = delete;
  const QString &error() const { return error_; }

private:
  int fd_ = -1;
  QString error_;
};

} // namespace

QString RunRecordLine(const RunRecordEntry &e) {
  return QStringList{e.start.toString(kTimeFormat),
                     escaped(e.profile),
                     escaped(e.trigger),
                     escaped(e.outcome),
                     escaped(e.reason),
                     numberOrEmpty(e.linesRead),
                     numberOrEmpty(e.requests),
                     QString::number(e.seconds),
                     escaped(e.report)}
      .join(QLatin1Char('\t'));
}

bool ParseRunRecordLine(const QString &line, RunRecordEntry &entry) {
  if (line.startsWith(QLatin1Char('#')))
    return false;
  const QStringList fields = line.split(QLatin1Char('\t'));
  if (fields.size() != kFieldCount)
    return false;
  RunRecordEntry e;
  e.start = QDateTime::fromString(fields[0], kTimeFormat);
  bool secondsOk = false;
  // Only the start time and the seconds must parse; the two counts may be empty.
  e.seconds = fields[7].toInt(&secondsOk);
  if (!e.start.isValid() || !secondsOk)
    return false;
  e.profile = unescaped(fields[1]);
  e.trigger = unescaped(fields[2]);
  e.outcome = unescaped(fields[3]);
  e.reason = unescaped(fields[4]);
  bool ok = false;
  e.linesRead = fields[5].toLongLong(&ok);
  if (!ok)
    e.linesRead = -1;
  e.requests = fields[6].toLongLong(&ok);
  if (!ok)
    e.requests = -1;
  e.report = unescaped(fields[8]);
  // entry is assigned only on success, so a rejected line leaves the caller's entry as it was.
  entry = e;
  return true;
}

Result AppendRunRecord(const QString &programDir, const RunRecordEntry &entry) {
  const QString path = programDir + QLatin1String(kRunRecordFile);
  // The lock spans both the read and the write, so two appenders cannot both rewrite from the same
  // old content and lose a line.
  const RecordLock lock(programDir);
  if (!lock.error().isEmpty())
    return Result::failure(QStringLiteral("Cannot lock %1: %2").arg(path, lock.error()));
  QStringList lines;
  if (Result r = readRecordLines(path, lines); !r.ok())
    return r;
  lines.removeIf([](const QString &line) { return line.startsWith(QLatin1Char('#')); });
  // Trims to one line fewer than kRunRecordKeptRuns before the append. With 10000 kept and 10000
  // lines read, the oldest line goes and the file again holds 10000.
  if (lines.size() >= kRunRecordKeptRuns)
    lines.remove(0, lines.size() - kRunRecordKeptRuns + 1);
  // The header was removed with the other comment lines above, so it is written anew on top each
  // time.
  lines.prepend(kHeader);
  lines.append(RunRecordLine(entry));
  WriteOptions options;
  options.durable = false; // a lost line after a power cut is no harm
  return writeFileAtomically(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                             options);
}

std::optional<RunRecordEntry> LastRunOf(const QList<RunRecordEntry> &entries,
                                        const QString &profile) {
  // Walks from the end because entries are oldest first.
  for (auto run = entries.crbegin(); run != entries.crend(); ++run)
    if (run->profile == profile)
      return *run;
  return std::nullopt;
}

QString LastRunText(const QList<RunRecordEntry> &entries, const Result &read,
                    const QString &profile) {
  if (!read.ok())
    return QStringLiteral("unknown (%1)").arg(read.error);
  const auto run = LastRunOf(entries, profile);
  if (!run)
    return QStringLiteral("never");
  // A start at 02:30 with outcome failed and reason "disk full" ends in "02:30 failed: disk full";
  // an empty reason adds no colon.
  return run->start.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(' ') + run->outcome +
         (run->reason.isEmpty() ? QString() : QStringLiteral(": ") + run->reason);
}

Result ReadRunRecord(const QString &programDir, QList<RunRecordEntry> &entries) {
  QStringList lines;
  if (Result r = readRecordLines(programDir + QLatin1String(kRunRecordFile), lines); !r.ok())
    return r;
  // entries is cleared only after a successful read, so a failed read leaves the caller's list
  // untouched.
  entries.clear();
  for (const QString &line : std::as_const(lines))
    if (RunRecordEntry entry; ParseRunRecordLine(line, entry))
      entries.append(entry);
  return {};
}

} // namespace kestrum
