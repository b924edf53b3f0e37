#pragma once

// What makes a closed log the same log under another name or compression:
// its text (after decompression) identified by the SHA-256 of its first
// 64 KiB and its whole length. Renaming "access.log.1" to "access.log.2"
// and compressing it to "access.log.2.gz" keeps both.

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kestrum {

inline constexpr qint64 kIdentityPrefixBytes = 64 * 1024;
// Logs whose text is longer than this are refused rather than read on.
inline constexpr qint64 kMaxLogTextBytes = qint64(1) << 40;

struct LogIdentity {
  QByteArray prefixHash; // SHA-256 of the first 64 KiB of the text, 64 lower-case hex digits
  qint64 length = -1;    // bytes of text

  bool operator==(const LogIdentity &) const = default;
  bool valid() const { return length >= 0 && prefixHash.size() == 64; }
  // The name of the cache made from the log: one per identity.
  QString cacheFileName() const;
};

// Reads the whole log (decompressing gzip in-process, the other formats
// through their programs) and gives its identity.
Result IdentifyLog(const QString &path, LogIdentity &identity);

// The first 64 KiB of the log's text (all of a shorter one), read no
// further: whether a log begins with the whole text of a shorter one.
Result ReadTextStart(const QString &path, QByteArray &start);

// The prefix hash of a text held in memory, as LogIdentity has it.
QByteArray PrefixHash(const QByteArray &text);

// Where a file lies on its file system and how it stood: a rename keeps all
// four, so a log seen at the last run is known without reading it again.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t modifiedNs = 0;

  bool operator==(const FileStamp &) const = default;
  bool valid() const { return size >= 0; }
};

FileStamp StampOf(const QString &path);

} // namespace kestrum
