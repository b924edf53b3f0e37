#pragma once

// The ledger of a profile's history folder (NAME.history/ beside
// NAME.Kestrum): whether the profile keeps history, and one entry per
// closed log analysed into a cache. A text file, LF line ends:
//
//   kestrum-history 1
//   keep on|off
//   log CACHE LENGTH HASH SETTINGS REQUESTS FIRST LAST DEVICE INODE SIZE MTIME MERGED PATH
//
// CACHE is the cache file's name in the folder (see LogIdentity), LENGTH
// and HASH the log's identity, SETTINGS the fingerprint of the frozen
// settings the cache was made with (64 hex digits), REQUESTS its successful
// requests, FIRST and LAST the months of its first and last entries
// ("2026-11", "-" when unknown), DEVICE..MTIME the stamp of the file as it
// was last seen and PATH where, percent-encoded. MERGED names the merged
// cache that holds this cache's data together with others ("-" for none):
// a report reads each merged cache once and the caches in none. Lines starting with '#'
// are comments. A newer version number is refused, not guessed at.

#include "HistoryIdentity.h"

#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestrum {

inline constexpr const char *kHistoryLedgerFile = "ledger.txt";
inline constexpr int kHistoryLedgerVersion = 1;
// Bounds of what a ledger may hold; larger ones are refused.
inline constexpr qint64 kMaxLedgerBytes = 16 << 20;
inline constexpr int kMaxLedgerEntries = 100000;

struct HistoryEntry {
  QString cache;
  LogIdentity identity;
  QByteArray settings;
  qint64 requests = 0;
  QString firstMonth; // "YYYY-MM", empty when unknown
  QString lastMonth;
  FileStamp seen;
  QString seenPath;
  QString merged; // "merged-XXXXXXXXXXXXXXXX.cache", empty when in none

  bool operator==(const HistoryEntry &) const = default;
};

struct HistoryLedger {
  bool keep = false;
  QList<HistoryEntry> entries;

  bool operator==(const HistoryLedger &) const = default;
  const HistoryEntry *find(const LogIdentity &identity) const;
};

// "merged-" and 16 lower-case hex digits and ".cache".
bool IsMergedCacheName(const QString &name);

// Reads the ledger's text. Fails on anything it does not understand,
// naming the line, and leaves ledger unchanged.
Result ParseHistoryLedger(const QByteArray &text, HistoryLedger &ledger);
QByteArray HistoryLedgerText(const HistoryLedger &ledger);

// The history folder of a profile file: "NAME.history/" beside
// "NAME.Kestrum" (with trailing '/'); empty for an unnamed profile.
QString HistoryFolderOf(const QString &profilePath);

// Reads the folder's ledger. A folder without one holds no history
// (keep off, no entries) and is no error.
Result ReadHistoryLedger(const QString &folder, HistoryLedger &ledger);
// Replaces the ledger at once (temporary file renamed over it), creating
// the folder when needed.
Result WriteHistoryLedger(const QString &folder, const HistoryLedger &ledger);

} // namespace kestrum
