#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrum {

// How a file is replaced.
struct WriteOptions {
  // Bytes that an older, longer file held behind the new bytes stay where
  // they were (copied in fixed-size chunks, holes kept, so memory does not
  // grow with the old file).
  bool keepOldTail = false;
  // A file that does not exist yet is created readable by its owner only
  // (for files that may hold passwords); an existing file keeps its mode.
  bool ownerOnlyIfNew = false;
  // Refuse when something exists under the name already.
  bool mustNotExist = false;
  // The bytes, and the rename that puts them in place, reach the disk
  // before commit answers. Turn off only where another copy of the bytes
  // outlives a power cut (a downloaded log whose remote copy stays): the
  // sync costs about as much as writing the bytes.
  bool durable = true;
  // When the folder cannot take a temporary file, a writable file is written
  // in place. Off for bytes that arrive over time (a download that may
  // break): there the old file must stay whole until the new one is.
  bool mayWriteInPlace = true;
  // Names the temporary file ".NAME.TAG-XXXXXX" instead of ".NAME.XXXXXX"
  // and holds an exclusive lock (flock) on it while it is written, so that
  // removeStaleTemporaries can tell one left by a killed process.
  QString temporaryTag;
  // The modification time (seconds since 1970, UTC) the file has when it
  // takes its name; -1: the time it was written.
  qint64 modifiedTime = -1;
};

// Writes all of data to fd, going on after a signal interrupts a write.
// False with errno set on failure.
bool writeAll(int fd, const char *data, qint64 size);

// Writes bytes to a temporary file beside path (".NAME.XXXXXX": hidden, so
// the analyser's and the resolver's log wildcards pass it by) and renames it
// over path, so a crash or a full disk never leaves a torn file. A link is followed to the
// regular file it names, which is the one replaced. The replaced file keeps
// its mode, and its owner and group where the system allows. When the folder
// cannot take a temporary file but the file itself is writable, the file is
// written in place instead (unless options say otherwise). Anything that is not a regular file (a
// folder, a device, a FIFO, a link loop) is refused, as is a read-only file. Errors name the path
// and the system's reason.
Result writeFileAtomically(const QString &path, const QByteArray &bytes,
                           const WriteOptions &options = {});

// The same, written piece by piece: open, write..., commit. Until commit the
// old file is untouched (except in the in-place case); destroying the object
// without a commit discards what was written.
class ReplacingFile {
public:
  explicit ReplacingFile(const QString &path, const WriteOptions &options = {});
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;
  ~ReplacingFile();

  Result open();
  Result write(const char *data, qint64 size);
  // Writes the first length bytes of the file source, copied by the file
  // system where it can (copy_file_range: no bytes through memory, shared
  // blocks where the file system clones). Fails when source is shorter.
  Result copyFrom(const QString &source, qint64 length);
  Result commit();

private:
  Result fail(int error);
  void discard();

  QString path_;
  WriteOptions options_;
  QByteArray target_; // the regular file replaced (a link's target)
  QByteArray temp_;   // the temporary file beside it
  int fd_ = -1;
  bool inPlace_ = false;
  bool exists_ = false;
  qint64 oldSize_ = 0;
  qint64 written_ = 0;
  unsigned oldMode_ = 0, oldOwner_ = 0, oldGroup_ = 0;
};

// Removes the temporary files ".NAME.TAG-XXXXXX" in folder that no process
// holds locked any more (left by one that was killed); returns their names.
QStringList removeStaleTemporaries(const QString &folder, const QString &tag);

// Puts a hard link to existing in place of path (through a temporary name
// beside path, renamed over it): path then holds existing's bytes without a
// byte copied. Fails where the file system cannot link (across file
// systems, or without hard links); path is then left as it was.
Result replaceWithLink(const QString &existing, const QString &path);

// Refuses what is not a regular file or a link to one, without opening it
// (so a FIFO or a device never blocks or streams). A missing path is accepted
// when mayBeMissing; a dangling link never is.
Result checkRegularFile(const QString &path, bool mayBeMissing);

// Reads a whole regular file of at most maxBytes bytes. Larger files are
// refused with an error rather than read.
Result readSmallFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

} // namespace kestrum
