#pragma once

#include "RemoteServer.h"
#include "platform/FileNames.h"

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

// A path component that would climb out of a folder: "..", or one with a
// '/' or '\\' inside. "access..log" is no such component.
bool isClimbingName(const QString &name);

} // namespace kestrum
