/*
 * Builds remote paths and URLs for the download sessions: it joins a folder and a path, turns a
 * path into a libcurl URL with every segment percent-encoded, and spots names that would leave a
 * folder.
 */
#include "RemotePath.h"

#include <QByteArrayList>
#include <QStringList>

#include <curl/curl.h>

#include <memory>

namespace kestrum {

QString joinRemotePath(const QString &dir, const QString &path) {
  // ("logs", "/var/a.log") gives "/var/a.log"; ("logs", "a.log") and ("logs/", "a.log") both give
  // "logs/a.log".
  if (path.startsWith(QLatin1Char('/')) || dir.isEmpty())
    return path;
  if (path.isEmpty())
    return dir;
  return dir.endsWith(QLatin1Char('/')) ? dir + path : dir + QLatin1Char('/') + path;
}

QByteArray remoteUrl(TransferProtocol protocol, const QString &host, int port, const QString &path,
                     bool folder) {
  const bool sftp = protocol == TransferProtocol::Sftp;
  QByteArray encoded = "/";
  QString rest = path;
  // Traced: FTP "/var/log" gives the path "/%2Fvar/log", FTP "logs" gives "/logs", SFTP "/var/log"
  // gives "/var/log" and SFTP "logs" gives "/~/logs".
  if (rest.startsWith(QLatin1Char('/'))) {
    if (!sftp)
      encoded += "%2F";
    rest = rest.mid(1);
  } else if (sftp) {
    encoded += "~/";
  }
  QByteArrayList segments;
  // SkipEmptyParts drops doubled slashes; the root "/" has no segments and so gets no trailing
  // '/'.
  for (const QString &segment : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    segments << bytesOfName(segment).toPercentEncoding();
  encoded += segments.join('/');
  if (folder && !segments.isEmpty())
    encoded += '/';

  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  // A bare IPv6 address such as "::1" is bracketed for the URL; one already bracketed is left as
  // it is.
  const bool ipv6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
  const QByteArray hostPart = (ipv6 ? '[' + host.toUtf8() + ']' : host.toUtf8());
  // CURLU_PATH_AS_IS keeps the encoded path as built, dot segments included; any refused part
  // yields an empty result.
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
