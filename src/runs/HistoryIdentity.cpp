/*
 * Identifies a log by its decompressed text, taking the SHA-256 of the first
 * `kIdentityPrefixBytes` and the total byte length. `readText` picks between reading through zlib
 * in this process, which covers both plain and gzip files, and piping through the external program
 * named by `DecompressCommand`. Either way, every piece read goes into a `TextIdentifier`, which
 * hashes the prefix, counts the length and refuses text beyond `kMaxLogTextBytes`. `IdentifyLog`
 * reads to the end, while `ReadTextStart` stops once the prefix is complete and keeps it.
 * `StampOf` records a file's place and state without reading it.
 */
#include "HistoryIdentity.h"

#include "HistoryRotation.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <zlib.h>

namespace kestrum {
namespace {

constexpr int kChunk = 256 * 1024;
// A decompressing program that says nothing for this long has hung.
constexpr int kSilenceMs = 120000;

// Takes the text piece by piece: hashes its first prefixBytes, counts the
// rest (or, with wholeText false, stops after the prefix).
class TextIdentifier {
public:
  explicit TextIdentifier(qint64 prefixBytes = kIdentityPrefixBytes, bool wholeText = true)
      : prefixBytes_(prefixBytes), wholeText_(wholeText) {}

  // The prefix is also kept in *prefix.
  void keepPrefix(QByteArray *prefix) {
    // The caller's buffer is emptied first, so it ends up holding exactly the hashed prefix.
    prefix_ = prefix;
    prefix_->clear();
  }

  bool add(const char *data, qint64 size) {
    if (hashed_ < prefixBytes_) {
      // Only the part still missing from the prefix is hashed. With a 64 KiB prefix and a first
      // 256 KiB piece, 64 KiB is hashed and the length becomes 262144.
      const qint64 take = qMin(size, prefixBytes_ - hashed_);
      hash_.addData(QByteArrayView(data, take));
      if (prefix_)
        prefix_->append(data, take);
      hashed_ += take;
    }
    length_ += size;
    // Counting goes on past the prefix. False means the text exceeds `kMaxLogTextBytes`, and
    // callers stop reading.
    return length_ <= kMaxLogTextBytes;
  }
  // Nothing more is wanted.
  bool done() const { return !wholeText_ && hashed_ >= prefixBytes_; }
  LogIdentity identity() { return {hash_.result().toHex(), length_}; }

private:
  QCryptographicHash hash_{QCryptographicHash::Sha256};
  qint64 prefixBytes_;
  bool wholeText_;
  QByteArray *prefix_ = nullptr;
  qint64 hashed_ = 0;
  qint64 length_ = 0;
};

Result tooLong(const QString &path) {
  return Result::failure(QStringLiteral("the log %1 holds more than %2 bytes of text")
                             .arg(path)
                             .arg(kMaxLogTextBytes));
}

// Plain and gzip-compressed logs (zlib reads both), concatenated gzip
// members included, as gzip -dc gives them.
Result identifyInProcess(const QString &path, TextIdentifier &text) {
  gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
  if (!file)
    return Result::failure(QStringLiteral("the log %1 cannot be opened").arg(path));
  // Must be set before the first `gzread` to take effect. It makes zlib's internal buffer match
  // the 256 KiB reads.
  gzbuffer(file, kChunk);
  QByteArray buffer(kChunk, Qt::Uninitialized);
  for (;;) {
    const int n = gzread(file, buffer.data(), kChunk);
    int code = Z_OK;
    const char *message = gzerror(file, &code);
    // A cut compressed file ends "without error" at its last whole block,
    // but leaves an error behind.
    if (n < 0 || (code != Z_OK && code != Z_STREAM_END)) {
      // `gzerror`'s text belongs to the open file, so it is copied before `gzclose` releases it.
      const QString why = QString::fromLocal8Bit(message);
      gzclose(file);
      return Result::failure(QStringLiteral("the log %1 cannot be read (%2)").arg(path, why));
    }
    if (n == 0)
      break;
    if (!text.add(buffer.constData(), n)) {
      gzclose(file);
      return tooLong(path);
    }
    if (text.done())
      break;
  }
  gzclose(file);
  return Result::success();
}

Result identifyThroughProgram(const QString &path, const QStringList &command,
                              TextIdentifier &text) {
  QProcess program;
  // Separate channels keep the program's error messages out of the text being hashed; they are
  // read only for the failure message.
  program.setProcessChannelMode(QProcess::SeparateChannels);
  program.setStandardInputFile(QProcess::nullDevice());
  // The log path is appended after the command's own arguments.
  program.start(command.first(), command.mid(1) << path);
  if (!program.waitForStarted())
    return Result::failure(
        QStringLiteral("%1 cannot be started to read %2").arg(command.first(), path));
  for (;;) {
    const QByteArray chunk = program.read(kChunk);
    if (!chunk.isEmpty()) {
      if (!text.add(chunk.constData(), chunk.size())) {
        program.kill();
        program.waitForFinished();
        return tooLong(path);
      }
      if (text.done()) {
        // Once the prefix is enough, the program is killed and its exit status is not checked.
        program.kill();
        program.waitForFinished();
        return Result::success();
      }
      continue;
    }
    // An empty read from a program that has ended means all its output was taken.
    if (program.state() == QProcess::NotRunning)
      break;
    // `waitForReadyRead` also returns false when the program ends. That case loops back to read
    // what is left, and only 120 s of silence from a running program counts as a hang.
    if (!program.waitForReadyRead(kSilenceMs) && program.state() != QProcess::NotRunning &&
        program.bytesAvailable() == 0) {
      program.kill();
      program.waitForFinished();
      return Result::failure(
          QStringLiteral("%1 stopped answering while reading %2").arg(command.first(), path));
    }
  }
  // A program that ended abnormally or with a non-zero code fails, even after its output was read.
  // The first 200 characters of its standard error are shown.
  if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
    return Result::failure(
        QStringLiteral("%1 could not read %2 (%3)")
            .arg(command.first(), path,
                 QString::fromLocal8Bit(program.readAllStandardError()).trimmed().left(200)));
  return Result::success();
}

} // namespace

QString LogIdentity::cacheFileName() const {
  // For example, a length of 5000 gives "<first 16 hex digits of the hash>-5000.cache".
  return QString::fromLatin1(prefixHash.left(16)) + QLatin1Char('-') + QString::number(length) +
         QStringLiteral(".cache");
}

namespace {

Result readText(const QString &path, TextIdentifier &text) {
  const QStringList command = DecompressCommand(CompressionOfLog(path));
  // An empty command means zlib can read the log in this process.
  return command.isEmpty() ? identifyInProcess(path, text)
                           : identifyThroughProgram(path, command, text);
}

} // namespace

Result ReadTextStart(const QString &path, QByteArray &start) {
  // With `wholeText` false, reading stops once 64 KiB is hashed, and a shorter log is read whole.
  TextIdentifier text(kIdentityPrefixBytes, false);
  text.keepPrefix(&start);
  return readText(path, text);
}

Result IdentifyLog(const QString &path, LogIdentity &identity) {
  TextIdentifier text;
  if (Result r = readText(path, text); !r.ok())
    return r;
  identity = text.identity();
  return Result::success();
}

QByteArray PrefixHash(const QByteArray &text) {
  // The text is cut to the same prefix length that `TextIdentifier` hashes, so the result equals
  // `LogIdentity::prefixHash` for the same text.
  return QCryptographicHash::hash(text.left(kIdentityPrefixBytes), QCryptographicHash::Sha256)
      .toHex();
}

FileStamp StampOf(const QString &path) {
  struct stat st {};
  // A missing file or one that is not regular gives a default stamp whose size is -1, so `valid()`
  // is false.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  // The modification time is combined into nanoseconds: 2 s plus 500 ns gives 2000000500.
  return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
          int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace kestrum
