/*
 * Reads and writes the ledger text laid out in the header, and finds that text in a profile's
 * history folder. ParseHistoryLedger checks each line with the field readers and parseEntry,
 * filling a local ledger that reaches the caller only when every line has passed.
 * HistoryLedgerText writes the fields in the order parseEntry reads them. ReadHistoryLedger and
 * WriteHistoryLedger append the fixed file name to a HistoryFolderOf folder, which ends in '/'.
 */
#include "HistoryLedger.h"

#include "platform/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace kestrum {
namespace {

// The word "log" plus the thirteen fields after it, CACHE through PATH.
constexpr qsizetype kEntryFields = 14;

bool isHex64(const QByteArray &text) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  return hex.match(QString::fromLatin1(text)).hasMatch();
}

bool isMonth(const QString &text) {
  static const QRegularExpression month(QStringLiteral("^\\d{4}-(0[1-9]|1[0-2])$"));
  return month.match(text).hasMatch();
}

// Only digits are accepted, so a sign or blank is refused; 19 digits is the length of qint64's
// largest value, and a 19-digit number above that value still fails through ok.
bool readCount(const QByteArray &text, qint64 &value) {
  if (text.isEmpty() || text.size() > 19)
    return false;
  for (const char c : text)
    if (c < '0' || c > '9')
      return false;
  bool ok = false;
  value = text.toLongLong(&ok);
  return ok;
}

// The same for device and inode, whose largest unsigned value has 20 digits.
bool readUnsigned(const QByteArray &text, uint64_t &value) {
  if (text.isEmpty() || text.size() > 20)
    return false;
  for (const char c : text)
    if (c < '0' || c > '9')
      return false;
  bool ok = false;
  value = text.toULongLong(&ok);
  return ok;
}

Result badLine(int number, const QString &why) {
  return Result::failure(QStringLiteral("line %1: %2").arg(number).arg(why));
}

Result parseEntry(const QList<QByteArray> &f, int number, HistoryEntry &entry) {
  if (f.size() != kEntryFields)
    return badLine(number, QStringLiteral("a log entry has %1 fields").arg(kEntryFields));
  entry.cache = QString::fromLatin1(f[1]);
  entry.identity.prefixHash = f[3];
  entry.settings = f[4];
  uint64_t device = 0, inode = 0;
  qint64 size = 0, modified = 0;
  if (!readCount(f[2], entry.identity.length) || !isHex64(f[3]) || !isHex64(f[4]) ||
      !readCount(f[5], entry.requests) || !readUnsigned(f[8], device) ||
      !readUnsigned(f[9], inode) || !readCount(f[10], size) || !readCount(f[11], modified))
    return badLine(number, QStringLiteral("a number or fingerprint is not well-formed"));
  // The cache name must be the one the identity gives, so a line whose name disagrees with its
  // length or hash is refused rather than pointing at another log's cache.
  if (entry.cache != entry.identity.cacheFileName())
    return badLine(number, QStringLiteral("the cache name does not match the log"));
  for (const int i : {6, 7}) {
    QString month = QString::fromLatin1(f[i]);
    // "-" stands for an unknown month and is kept as empty, the same form HistoryLedgerText turns
    // back into "-".
    if (month == QLatin1String("-"))
      month.clear();
    else if (!isMonth(month))
      return badLine(number, QStringLiteral("a month is not YYYY-MM"));
    (i == 6 ? entry.firstMonth : entry.lastMonth) = month;
  }
  entry.seen = {device, inode, size, modified};
  if (f[12] != "-") {
    entry.merged = QString::fromLatin1(f[12]);
    if (!IsMergedCacheName(entry.merged))
      return badLine(number, QStringLiteral("the merged cache's name is not well-formed"));
  }
  // Paths are percent-encoded on writing, so they hold no space that would split the line; "-"
  // means no path and decodes to empty.
  entry.seenPath = QString::fromUtf8(QByteArray::fromPercentEncoding(f[13] == "-" ? "" : f[13]));
  return Result::success();
}

} // namespace

bool IsMergedCacheName(const QString &name) {
  static const QRegularExpression merged(QStringLiteral("^merged-[0-9a-f]{16}\\.cache$"));
  return merged.match(name).hasMatch();
}

// Linear search that returns the first match; the pointer points into entries and is good only
// while entries is unchanged.
const HistoryEntry *HistoryLedger::find(const LogIdentity &identity) const {
  for (const HistoryEntry &entry : entries)
    if (entry.identity == identity)
      return &entry;
  return nullptr;
}

Result ParseHistoryLedger(const QByteArray &text, HistoryLedger &ledger) {
  if (text.size() > kMaxLedgerBytes)
    return Result::failure(QStringLiteral("it is larger than %1 bytes").arg(kMaxLedgerBytes));
  HistoryLedger read;
  const QList<QByteArray> lines = text.split('\n');
  bool versionSeen = false, keepSeen = false;
  int number = 0;
  for (const QByteArray &line : lines) {
    ++number;
    if (line.isEmpty() || line.startsWith('#'))
      continue;
    const QList<QByteArray> f = line.split(' ');
    // The first line that is neither blank nor a comment must be the version line; every later
    // line is keep, log or an error.
    if (!versionSeen) {
      if (f.size() != 2 || f[0] != "kestrum-history")
        return badLine(number, QStringLiteral("it does not start with \"kestrum-history\""));
      qint64 version = 0;
      if (!readCount(f[1], version) || version < 1)
        return badLine(number, QStringLiteral("the version is not a number"));
      if (version > kHistoryLedgerVersion)
        return badLine(number, QStringLiteral("version %1 is newer than this program reads (%2)")
                                   .arg(version)
                                   .arg(kHistoryLedgerVersion));
      versionSeen = true;
    } else if (f[0] == "keep") {
      // A ledger with no keep line leaves keep false, so it reads as history off.
      if (keepSeen || f.size() != 2 || (f[1] != "on" && f[1] != "off"))
        return badLine(number, QStringLiteral("\"keep\" takes on or off, once"));
      read.keep = f[1] == "on";
      keepSeen = true;
    } else if (f[0] == "log") {
      if (read.entries.size() >= kMaxLedgerEntries)
        return badLine(number, QStringLiteral("more than %1 logs").arg(kMaxLedgerEntries));
      HistoryEntry entry;
      if (Result r = parseEntry(f, number, entry); !r.ok())
        return r;
      // Two lines with the same identity are refused; find checks only the entries read so far.
      if (read.find(entry.identity))
        return badLine(number, QStringLiteral("the log is entered twice"));
      read.entries.append(entry);
    } else {
      // Only the first 40 bytes of the unknown word are quoted, so a long line does not flood the
      // message.
      return badLine(
          number, QStringLiteral("unknown entry \"%1\"").arg(QString::fromLatin1(f[0].left(40))));
    }
  }
  // Empty text, or text holding only blanks and comments, has no version line and fails here.
  if (!versionSeen)
    return Result::failure(QStringLiteral("it is empty"));
  ledger = read;
  return Result::success();
}

QByteArray HistoryLedgerText(const HistoryLedger &ledger) {
  QByteArray text = "kestrum-history " + QByteArray::number(kHistoryLedgerVersion) + '\n';
  text += ledger.keep ? "keep on\n" : "keep off\n";
  for (const HistoryEntry &e : ledger.entries) {
    const QByteArray path =
        e.seenPath.isEmpty() ? QByteArray("-") : e.seenPath.toUtf8().toPercentEncoding("/");
    text += "log " + e.cache.toLatin1() + ' ' + QByteArray::number(e.identity.length) + ' ' +
            e.identity.prefixHash + ' ' + e.settings + ' ' + QByteArray::number(e.requests) + ' ' +
            (e.firstMonth.isEmpty() ? QByteArray("-") : e.firstMonth.toLatin1()) + ' ' +
            (e.lastMonth.isEmpty() ? QByteArray("-") : e.lastMonth.toLatin1()) + ' ' +
            QByteArray::number(qulonglong(e.seen.device)) + ' ' +
            QByteArray::number(qulonglong(e.seen.inode)) + ' ' +
            QByteArray::number(qMax<qint64>(0, e.seen.size)) + ' ' +
            QByteArray::number(qMax<qint64>(0, e.seen.modifiedNs)) + ' ' +
            (e.merged.isEmpty() ? QByteArray("-") : e.merged.toLatin1()) + ' ' + path + '\n';
  }
  return text;
}

QString HistoryFolderOf(const QString &profilePath) {
  if (profilePath.isEmpty())
    return {};
  const QFileInfo profile(profilePath);
  // completeBaseName drops only the last suffix, so "/p/site.v2.Kestrum" gives
  // "/p/site.v2.history/"; absoluteDir resolves a relative profile path against the current
  // folder.
  return profile.absoluteDir().filePath(profile.completeBaseName() + QStringLiteral(".history/"));
}

Result ReadHistoryLedger(const QString &folder, HistoryLedger &ledger) {
  const QString path = folder + QLatin1String(kHistoryLedgerFile);
  // exists follows symlinks, so a dangling link counts as absent; the isSymLink test sends it on
  // to readSmallFile instead of treating it as no history.
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
    ledger = {};
    return Result::success();
  }
  QByteArray bytes;
  // A read error is passed up as it is; only a parse failure is wrapped with the ledger's path.
  if (Result r = readSmallFile(path, kMaxLedgerBytes, bytes); !r.ok())
    return r;
  if (Result r = ParseHistoryLedger(bytes, ledger); !r.ok())
    return Result::failure(
        QStringLiteral("the history ledger %1 is damaged (%2)").arg(path, r.error));
  return Result::success();
}

Result WriteHistoryLedger(const QString &folder, const HistoryLedger &ledger) {
  if (!QDir().mkpath(folder))
    return Result::failure(QStringLiteral("the history folder %1 cannot be made").arg(folder));
  return writeFileAtomically(folder + QLatin1String(kHistoryLedgerFile), HistoryLedgerText(ledger));
}

} // namespace kestrum
