#include "RunLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kestrum {

RunLock::RunLock(QString programDir) : path_(programDir + QLatin1String(kFileName)) {}

RunLock::~RunLock() {
  Release();
}

RunLock::Try RunLock::TryTake(const QString &profileName) {
  if (Held())
    return Try::Taken;
  if (fd_ < 0) {
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error_ = QString::fromLocal8Bit(std::strerror(errno));
      return Try::Failed;
    }
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return Try::Busy;
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return Try::Failed;
  }
  held_ = true;
  const QByteArray name = profileName.toUtf8().left(4096);
  if (::ftruncate(fd_, 0) == 0)
    (void)::pwrite(fd_, name.constData(), size_t(name.size()), 0);
  return Try::Taken;
}

void RunLock::Release() {
  if (fd_ < 0)
    return;
  if (held_)
    (void)::ftruncate(fd_, 0);
  ::close(fd_); // closing drops the flock
  fd_ = -1;
  held_ = false;
}

QString RunLock::Holder() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.read(4096)).trimmed();
}

} // namespace kestrum
