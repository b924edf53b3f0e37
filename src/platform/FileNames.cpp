/*
 * Converts file names between system bytes and QString without loss: valid UTF-8 decodes normally,
 * and each byte of an invalid sequence becomes the lone surrogate U+DC00 plus that byte, which
 * bytesOfName turns back into the byte.
 */
#include "FileNames.h"

#include <QUtf8StringView>

#include <algorithm>

namespace kestrum {

namespace {

// The length of the valid UTF-8 sequence at data[i], or 0.
qsizetype utf8SequenceAt(const QByteArray &data, qsizetype i) {
  const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(data[k]); };
  const unsigned char first = byte(i);
  if (first < 0x80)
    return 1;
  // Lead bytes 0x80–0xC1 get length 0: they are continuation bytes or overlong two-byte forms.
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
      // A lone byte 0xE9, for example, becomes U+DCE9; only bytes of 0x80 and above reach here.
      name += QChar(0xDC00 + static_cast<unsigned char>(bytes[i]));
      ++i;
    }
  }
  return name;
}

QByteArray bytesOfName(const QString &name) {
  // The range starts at U+DC80 because nameFromBytes never escapes a byte below 0x80.
  const auto escapedByte = [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; };
  if (std::none_of(name.begin(), name.end(), escapedByte))
    return name.toUtf8();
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

} // namespace kestrum
