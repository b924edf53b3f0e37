#pragma once

#include "RemoteServer.h"

#include <QByteArray>
#include <QString>

namespace kestrum {

// "dir" and "path" joined as a remote path: an absolute path stands alone.
QString joinRemotePath(const QString &dir, const QString &path);

// The URL of a remote path, built with libcurl's URL API, every path
// segment percent-encoded. An FTP URL's path is relative to the login
// folder ("%2F" starts an absolute one); an SFTP URL's is absolute ("/~/"
// starts a relative one). A folder's URL ends in '/'. Empty when libcurl
// refuses the host.
QByteArray remoteUrl(TransferProtocol protocol, const QString &host, int port, const QString &path,
                     bool folder);

// A remote name's bytes as text and back, without loss: valid UTF-8 is
// read as such, each byte of anything else becomes U+DC80 + byte (a lone
// surrogate no UTF-8 name holds), which bytesOfName turns back into the
// byte. So a name that is not UTF-8 is asked for by its own bytes.
QString nameFromBytes(const QByteArray &bytes);
QByteArray bytesOfName(const QString &name);

// A path component that would climb out of a folder: "..", or one with a
// '/' or '\\' inside. "access..log" is no such component.
bool isClimbingName(const QString &name);

} // namespace kestrum
