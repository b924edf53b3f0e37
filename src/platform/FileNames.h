#pragma once

#include <QByteArray>
#include <QString>

namespace kestrum {

// A file name's bytes as text and back, without loss: valid UTF-8 is read
// as such, each byte of anything else becomes U+DC80 + byte (a lone
// surrogate no UTF-8 name holds), which bytesOfName turns back into the
// byte. So a name that is not UTF-8 (a server's, a folder's) is asked for
// and written by its own bytes, where Qt's own conversion would put U+FFFD
// in its place and make two such names one.
QString nameFromBytes(const QByteArray &bytes);
QByteArray bytesOfName(const QString &name);

} // namespace kestrum
