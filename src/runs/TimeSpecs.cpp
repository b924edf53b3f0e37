#include "TimeSpecs.h"

#include "AnalyserTime.h"

#include <QRegularExpression>

namespace kestrum {
namespace {

QString lastDays(const char *days) {
  return QStringLiteral("FROM -00-00-%1\r\nTO -00-00-00").arg(QLatin1String(days));
}

// The analyser reads dates as yyMMdd: "2026" would make the whole FROM or TO
// invalid (and the whole log analysed), so a four-digit year gives its last
// two digits. Anything else stays as typed.
QString yearForAnalyser(const QString &year) {
  static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
  return fourDigits.match(year).hasMatch() ? year.right(2) : year;
}

QString rowText(const QString &year, const QString &month, const QString &day) {
  return yearForAnalyser(year) + month + day;
}

// The box as the dialog labels it: its row, then its column.
QString boxLabel(int box) {
  static const char *const columns[] = {"Year:", "Month:", "Day:"};
  return QStringLiteral("%1 \"%2\"")
      .arg(box < 3 ? QLatin1String("From") : QLatin1String("To"), QLatin1String(columns[box % 3]));
}

const char *partName(TimePart part) {
  switch (part) {
  case TimePart::Year: return "year";
  case TimePart::Month: return "month";
  case TimePart::Day: return "day";
  case TimePart::Hour: return "hour";
  case TimePart::Minute: return "minute";
  }
  return "";
}

const char *partRange(TimePart part) {
  switch (part) {
  case TimePart::Month: return "months run from 01 to 12";
  case TimePart::Day: return "days run from 01 to 31";
  case TimePart::Hour: return "hours run from 00 to 23";
  case TimePart::Minute: return "minutes run from 00 to 59";
  case TimePart::Year: break;
  }
  return "";
}

// The box a fault lies in: the one holding the character where the part
// begins, or, when the row ends before the part, the part's own column (the
// time is typed after the day).
int faultBox(int row, const QString (&boxes)[3], const TimeTextFault &fault) {
  qsizetype from = 0;
  for (int column = 0; column < 3; ++column) {
    const qsizetype length = column == 0 ? yearForAnalyser(boxes[0]).size() : boxes[column].size();
    if (fault.at < from + length)
      return row * 3 + column;
    from += length;
  }
  const int column = fault.part == TimePart::Year ? 0 : fault.part == TimePart::Month ? 1 : 2;
  return row * 3 + column;
}

PeriodBoxProblem problemFor(int row, const QString (&boxes)[3], const TimeTextFault &fault) {
  const int box = faultBox(row, boxes, fault);
  if (fault.kind == TimeTextFault::Character)
    return {box, QStringLiteral("The period boxes take numbers only (such as 2026, 09 or -30); "
                                "\"%1\" is not a number.")
                     .arg(boxes[box % 3])};

  const QLatin1String command = row == 0 ? QLatin1String("FROM") : QLatin1String("TO");
  const QString given = QStringLiteral("The %1 boxes give the analyser \"%2\"")
                            .arg(row == 0 ? QLatin1String("From") : QLatin1String("To"),
                                 rowText(boxes[0], boxes[1], boxes[2]));
  const QString ignored =
      QStringLiteral("it would ignore this %1 and analyse the whole log.").arg(command);
  const QString form = QStringLiteral(
      "It reads yyMMdd or yyMMdd:hhmm, each part optionally preceded by + or - to count from "
      "today (such as 260915, 260915:1300 or -00-00-30); ");
  QString text;
  switch (fault.kind) {
  case TimeTextFault::Range:
    text = QStringLiteral("%1, and the %2 %3 in %4 is no %2 (%5): %6")
               .arg(given, QLatin1String(partName(fault.part)), fault.typed, boxLabel(box),
                    QLatin1String(partRange(fault.part)), ignored);
    break;
  case TimeTextFault::Short:
    text = QStringLiteral("%1, and it finds no two-digit %2 in %3. %4%5")
               .arg(given, QLatin1String(partName(fault.part)), boxLabel(box), form, ignored);
    break;
  case TimeTextFault::Extra:
  case TimeTextFault::Character:
    text = QStringLiteral("%1, and %2 holds more than a date and time. %3%4")
               .arg(given, boxLabel(box), form, ignored);
    break;
  }
  return {box, text};
}

} // namespace

std::optional<PeriodBoxProblem> CheckPeriodBoxes(int option, const PeriodBoxes &b) {
  if (option != 0 && option != 1)
    return std::nullopt; // the other options use no boxes
  const QString rows[2][3] = {{b.FD, b.FM, b.FY}, {b.TD, b.TM, b.TY}};
  for (int row = 0; row < 2; ++row) {
    const auto &boxes = rows[row];
    if (const auto fault = ReadAnalyserTime(rowText(boxes[0], boxes[1], boxes[2])))
      return problemFor(row, boxes, *fault);
  }
  return std::nullopt;
}

namespace {

// A row of boxes as a date: "26-10-01" from "2026", "10", "01"; a part
// that carries its own sign ("-00", "+05") needs no separator.
QString rowDate(const QString &year, const QString &month, const QString &day) {
  QString date = yearForAnalyser(year);
  for (const QString &part : {month, day}) {
    if (part.isEmpty())
      continue;
    const bool signed_ = part.startsWith(QLatin1Char('-')) || part.startsWith(QLatin1Char('+'));
    if (!date.isEmpty() && !signed_)
      date += QLatin1Char('-');
    date += part;
  }
  return date;
}

} // namespace

std::optional<QString> PeriodText(int option, const PeriodBoxes &b) {
  switch (option) {
  case 0:
  case 1: {
    const QString from = rowDate(b.FD, b.FM, b.FY), to = rowDate(b.TD, b.TM, b.TY);
    if (from.isEmpty() && to.isEmpty())
      return QStringLiteral("whole log");
    if (to.isEmpty())
      return QStringLiteral("from %1").arg(from);
    if (from.isEmpty())
      return QStringLiteral("up to %1").arg(to);
    return QStringLiteral("from %1 to %2").arg(from, to);
  }
  case 2: return QStringLiteral("last week");
  case 3: return QStringLiteral("last 30 days");
  case 4: return QStringLiteral("last 90 days");
  case 5: return QStringLiteral("last 180 days");
  case 6: return QStringLiteral("last 360 days");
  case 7: return QStringLiteral("whole log");
  default: return std::nullopt;
  }
}

std::optional<QString> TimeSpecsForOption(int option, const PeriodBoxes &b) {
  switch (option) {
  case 0: // absolute
  case 1: // relative: the boxes are passed through either way
    return QStringLiteral("FROM ") + rowText(b.FD, b.FM, b.FY) + QStringLiteral("\r\nTO ") +
           rowText(b.TD, b.TM, b.TY);
  case 2: return lastDays("07");
  case 3: return lastDays("30");
  case 4: return lastDays("90");
  case 5: return lastDays("180");
  case 6: return lastDays("360");
  case 7: return QString();
  default: return std::nullopt;
  }
}

} // namespace kestrum
