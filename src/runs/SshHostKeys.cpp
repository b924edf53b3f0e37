#include "SshHostKeys.h"

#include "platform/FileIO.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kestrum {

namespace {

// The largest known_hosts file read to add a line (thousands of hosts take
// a few hundred KiB).
constexpr qint64 kMaxKnownHostsBytes = qint64(64) << 20;

} // namespace

QString SshHostKey::type() const {
  // The blob starts with the type name as an SSH string (32-bit length).
  if (blob.size() < 4)
    return QStringLiteral("unknown");
  const auto *b = reinterpret_cast<const unsigned char *>(blob.constData());
  const quint32 length = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
  if (length == 0 || length > 64 || length > quint32(blob.size() - 4))
    return QStringLiteral("unknown");
  const QByteArray name = blob.mid(4, length);
  for (const char c : name)
    if (c <= ' ' || c > '~')
      return QStringLiteral("unknown");
  return QString::fromLatin1(name);
}

QString SshHostKey::fingerprint() const {
  return QStringLiteral("SHA256:") +
         QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256)
                                 .toBase64(QByteArray::OmitTrailingEquals));
}

QByteArray SshHostKey::knownHostsLine(const QString &host, int port) const {
  const QByteArray name =
      port == 22 ? host.toUtf8() : '[' + host.toUtf8() + "]:" + QByteArray::number(port);
  return name + ' ' + type().toLatin1() + ' ' + blob.toBase64();
}

QString userKnownHostsFile() {
  return QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
}

Result appendKnownHost(const QString &path, const QByteArray &line) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QFileInfo::exists(folder) && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
    return Result::failure(QStringLiteral("Cannot create %1: %2")
                               .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
  // The whole file is replaced by its old lines and the new one, so a full
  // disk never leaves half a line behind.
  QByteArray bytes;
  const QFileInfo info(path);
  if (info.exists() || info.isSymLink())
    if (Result r = readSmallFile(path, kMaxKnownHostsBytes, bytes); !r.ok())
      return r;
  if (!bytes.isEmpty() && !bytes.endsWith('\n'))
    bytes += '\n';
  WriteOptions options;
  options.ownerOnlyIfNew = true;
  return writeFileAtomically(path, bytes + line + '\n', options);
}

} // namespace kestrum
