#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrum::test {

// Bytes that differ from file to file, so a mix-up shows.
inline QByteArray sampleBytes(qsizetype size, char seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i)
    bytes[i] = char((i * 31 + seed * 7 + i / 251) & 0xff);
  return bytes;
}

inline QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(bytes);
}

// A small tmpfs mounted on a temporary folder (root only), unmounted when
// the object goes: a disk that a test can fill up.
class SmallDisk {
public:
  // size: the tmpfs's size option ("64k").
  bool mount(const char *size = "256k") {
    const QByteArray options = QByteArray("mode=0755,size=") + size;
    mounted_ = ::geteuid() == 0 && dir_.isValid() &&
               ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                       options.constData()) == 0;
    return mounted_;
  }
  ~SmallDisk() {
    if (mounted_)
      ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }
  SmallDisk() = default;
  SmallDisk(const SmallDisk &) = delete;
  SmallDisk &operator=(const SmallDisk &) = delete;

  QString path() const { return dir_.path(); }
  QString filePath(const QString &name) const { return dir_.filePath(name); }
  // Takes every free block left (the file "filler").
  bool fill() const {
    QFile filler(dir_.filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly))
      return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    return true;
  }

private:
  QTemporaryDir dir_;
  bool mounted_ = false;
};

// Runs fn as the user "nobody" (uid/gid 65534) in a child process when root,
// so that permission checks apply; as the current user otherwise. Answers
// fn's result.
inline bool runAsUnprivilegedUser(const std::function<bool()> &fn) {
  if (::geteuid() != 0)
    return fn();
  const pid_t child = ::fork();
  if (child == 0) {
    const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && fn();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kestrum::test
