/*
 * Checks a FROM or TO time text as the analyser would read it, giving the first fault or nullopt.
 * ReadAnalyserTime trims blanks, rejects any character but digits, signs and ':', then drives a
 * Reader over the trimmed range. The Reader reads year, month and day, then optionally ':' with
 * hour and minute, and allows nothing after. Reader moves one position forward through the text
 * and records the fault that stops it.
 */
#include "AnalyserTime.h"

#include <cstdint>
#include <limits>

namespace kestrum {
namespace {

bool isBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSign(QChar c) {
  return c == QLatin1Char('+') || c == QLatin1Char('-');
}

// An absolute day is read as a machine number: saturated at 2^64 - 1 when
// longer, then cut to its low 32 bits, and that must be a day of a month.
// (So "005" is the 5th, and so is 4294967301.)
bool isDayOfMonth(QStringView digits) {
  std::uint64_t value = 0;
  for (QChar c : digits) {
    // Reader passes only digits, so d is 0 to 9.
    const unsigned d = c.unicode() - '0';
    // Stops at the largest value when value * 10 + d would wrap.
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
      value = std::numeric_limits<std::uint64_t>::max();
      break;
    }
    value = value * 10 + d;
  }
  const auto day = static_cast<std::uint32_t>(value);
  return day >= 1 && day <= 31;
}

bool inRange(TimePart part, QStringView digits) {
  // For a day, toInt is not used; its digit run of any length goes through isDayOfMonth.
  const int value = digits.toInt();
  switch (part) {
  case TimePart::Year: return true;
  case TimePart::Month: return value >= 1 && value <= 12;
  case TimePart::Day: return isDayOfMonth(digits);
  // Two digits cannot be negative, so only the upper bound is checked.
  case TimePart::Hour: return value <= 23;
  case TimePart::Minute: return value <= 59;
  }
  return false;
}

class Reader {
public:
  Reader(QStringView text, qsizetype begin, qsizetype end) : s_(text), pos_(begin), end_(end) {}

  // One part: an optional sign, then two digits (a day: two or more).
  bool part(TimePart part) {
    const qsizetype begin = pos_;
    const bool relative = pos_ < end_ && isSign(s_[pos_]);
    if (relative)
      ++pos_;
    const qsizetype digitsBegin = pos_;
    // Only a day may take every following digit; other parts stop after two, so "2401" reads year
    // 24 and month 01 and then fails Short on the day.
    const qsizetype most = part == TimePart::Day ? end_ : qMin(end_, pos_ + 2);
    while (pos_ < most && isDigit(s_[pos_]))
      ++pos_;
    const QStringView digits = s_.sliced(digitsBegin, pos_ - digitsBegin);
    // With the sign skipped, "+5" has one digit and fails Short at the sign's position.
    if (digits.size() < 2)
      return fail({TimeTextFault::Short, part, begin, {}});
    // A signed part counts from the run time, so its range is not checked.
    if (!relative && !inRange(part, digits))
      return fail({TimeTextFault::Range, part, begin, digits.toString()});
    last_ = part;
    return true;
  }

  bool at(QChar c) const { return pos_ < end_ && s_[pos_] == c; }
  bool atEnd() const { return pos_ == end_; }
  void skip() { ++pos_; }
  bool extra() { return fail({TimeTextFault::Extra, last_, pos_, {}}); }

  std::optional<TimeTextFault> fault;

private:
  bool fail(TimeTextFault f) {
    fault = std::move(f);
    return false;
  }

  QStringView s_;
  qsizetype pos_;
  qsizetype end_;
  TimePart last_ = TimePart::Year;
};

} // namespace

std::optional<TimeTextFault> ReadAnalyserTime(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin]))
    ++begin;
  while (end > begin && isBlank(text[end - 1]))
    --end;
  if (begin == end)
    return std::nullopt;
  for (qsizetype i = begin; i < end; ++i)
    if (!isDigit(text[i]) && !isSign(text[i]) && text[i] != QLatin1Char(':'))
      return TimeTextFault{TimeTextFault::Character, TimePart::Year, i, {}};

  Reader r(text, begin, end);
  if (!r.part(TimePart::Year) || !r.part(TimePart::Month) || !r.part(TimePart::Day))
    return r.fault;
  if (r.at(QLatin1Char(':'))) {
    r.skip();
    if (!r.part(TimePart::Hour) || !r.part(TimePart::Minute))
      return r.fault;
  }
  // Anything left after the last part read, such as a second ':', is an Extra fault at that
  // position.
  if (!r.atEnd())
    r.extra();
  return r.fault;
}

} // namespace kestrum
