/*
 * Classifies log files by name alone. CompressionOfLog reads the compression suffix,
 * IsClosedLogName counts a compressed name or a rotation suffix as closed, and DecompressCommand
 * gives the external program for the formats not read in-process.
 */
#include "HistoryRotation.h"

#include <QRegularExpression>

namespace kestrum {
namespace {

struct Suffix {
  const char *text;
  LogCompression compression;
};
constexpr Suffix kSuffixes[] = {{".gz", LogCompression::Gzip},
                                {".bz2", LogCompression::Bzip2},
                                {".zip", LogCompression::Zip},
                                {".xz", LogCompression::Xz},
                                {".zst", LogCompression::Zstd}};

} // namespace

LogCompression CompressionOfLog(const QString &fileName) {
  for (const Suffix &suffix : kSuffixes)
    if (fileName.endsWith(QLatin1String(suffix.text), Qt::CaseInsensitive) &&
        fileName.size() > qsizetype(qstrlen(suffix.text)))
      return suffix.compression;
  return LogCompression::None;
}

QStringList DecompressCommand(LogCompression compression) {
  switch (compression) {
  case LogCompression::Bzip2: return {QStringLiteral("bzip2"), QStringLiteral("-dc")};
  case LogCompression::Zip: return {QStringLiteral("unzip"), QStringLiteral("-p")};
  case LogCompression::Xz: return {QStringLiteral("xz"), QStringLiteral("-dc")};
  case LogCompression::Zstd: return {QStringLiteral("zstd"), QStringLiteral("-dc")};
  case LogCompression::None:
  case LogCompression::Gzip: break;
  }
  return {};
}

bool IsClosedLogName(const QString &fileName) {
  if (CompressionOfLog(fileName) != LogCompression::None)
    return true;
  static const QRegularExpression rotated(
      QStringLiteral("[-._](?:\\d{1,6}|\\d{8}|\\d{10}|\\d{4}-\\d{2}-\\d{2}|\\d{8}-\\d{1,12})$"));
  // A name that is nothing but the suffix ("-1") is no rotated log.
  const auto match = rotated.match(fileName);
  // capturedStart() > 0 requires a name before the separator. The digits must follow the separator
  // directly, so "access.log.1" is closed, while "x-1234567" (seven digits) is not.
  return match.hasMatch() && match.capturedStart() > 0;
}

} // namespace kestrum
