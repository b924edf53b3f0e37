#pragma once

#include <QString>

#include <cmath>

namespace kestrum {

// A number as the system writes it in its texts: a blank before a value
// that is not negative, "-" before one that is ("Time:  0 min  3 sec",
// "receiving file 2/10...").
inline QString numberText(double value) {
  const QString digits = QString::number(std::fabs(value), 'f', 0);
  return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

} // namespace kestrum
