#include "RemotePath.h"

#include <QByteArrayList>
#include <QStringList>
#include <QUtf8StringView>

#include <curl/curl.h>

#include <memory>

namespace kestrum {

QString joinRemotePath(const QString &dir, const QString &path) {
  if (path.startsWith(QLatin1Char('/')) || dir.isEmpty())
    return path;
  if (path.isEmpty())
    return dir;
  return dir.endsWith(QLatin1Char('/')) ? dir + path : dir + QLatin1Char('/') + path;
}

namespace {

// The length of the valid UTF-8 sequence at data[i], or 0.
qsizetype utf8SequenceAt(const QByteArray &data, qsizetype i) {
  const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(data[k]); };
  const unsigned char first = byte(i);
  if (first < 0x80)
    return 1;
  const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (length == 0 || first > 0xF4 || i + length > data.size())
    return 0;
  for (qsizetype k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80)
      return 0;
  // Overlong forms, surrogates and code points past U+10FFFF.
  const unsigned char second = byte(i + 1);
  if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0) ||
      (first == 0xF0 && second < 0x90) || (first == 0xF4 && second >= 0x90))
    return 0;
  return length;
}

} // namespace

QString nameFromBytes(const QByteArray &bytes) {
  if (QUtf8StringView(bytes).isValidUtf8())
    return QString::fromUtf8(bytes);
  QString name;
  for (qsizetype i = 0; i < bytes.size();) {
    if (const qsizetype length = utf8SequenceAt(bytes, i); length > 0) {
      name += QString::fromUtf8(bytes.constData() + i, length);
      i += length;
    } else {
      name += QChar(0xDC00 + static_cast<unsigned char>(bytes[i]));
      ++i;
    }
  }
  return name;
}

QByteArray bytesOfName(const QString &name) {
  QByteArray bytes;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (c >= 0xDC80 && c <= 0xDCFF) {
      bytes += char(c - 0xDC00);
    } else if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      bytes += name.mid(i, 2).toUtf8();
      ++i;
    } else {
      bytes += QString(QChar(c)).toUtf8();
    }
  }
  return bytes;
}

QByteArray remoteUrl(TransferProtocol protocol, const QString &host, int port, const QString &path,
                     bool folder) {
  const bool sftp = protocol == TransferProtocol::Sftp;
  QByteArray encoded = "/";
  QString rest = path;
  if (rest.startsWith(QLatin1Char('/'))) {
    if (!sftp)
      encoded += "%2F";
    rest = rest.mid(1);
  } else if (sftp) {
    encoded += "~/";
  }
  QByteArrayList segments;
  for (const QString &segment : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    segments << bytesOfName(segment).toPercentEncoding();
  encoded += segments.join('/');
  if (folder && !segments.isEmpty())
    encoded += '/';

  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  const bool ipv6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
  const QByteArray hostPart = (ipv6 ? '[' + host.toUtf8() + ']' : host.toUtf8());
  if (curl_url_set(url.get(), CURLUPART_SCHEME, sftp ? "sftp" : "ftp", 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_HOST, hostPart.constData(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(port).constData(), 0) !=
          CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PATH, encoded.constData(), CURLU_PATH_AS_IS) != CURLUE_OK)
    return {};
  char *text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text)
    return {};
  const QByteArray result(text);
  curl_free(text);
  return result;
}

bool isClimbingName(const QString &name) {
  return name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
         name.contains(QLatin1Char('\\'));
}

} // namespace kestrum
