/*
 * Turns the members of a finished batch into two reports, a fixed-width text table and an indented
 * JSON document, and tells whether every run succeeded. Both reports keep the members' order. A
 * negative count means unknown: the table shows it as "-" and the JSON as null. The JSON tallies
 * outcomes by exact match with "succeeded", "failed" and "stopped", so a run with any other
 * outcome is listed in runs but counted in no tally.
 */
#include "BatchSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kestrum {
namespace {

QString known(qint64 n) {
  return n < 0 ? QStringLiteral("-") : QString::number(n);
}

QJsonValue knownJson(qint64 n) {
  return n < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(n);
}

qsizetype countOf(const QList<BatchMember> &members, QLatin1String outcome) {
  return std::count_if(members.begin(), members.end(),
                       [&](const BatchMember &m) { return m.run.outcome == outcome; });
}

} // namespace

// An empty list gives true, since std::all_of finds no member to fail.
bool BatchSucceeded(const QList<BatchMember> &members) {
  return std::all_of(members.begin(), members.end(), [](const BatchMember &m) {
    return m.run.outcome == QLatin1String("succeeded");
  });
}

QString BatchSummaryTable(const QList<BatchMember> &members) {
  // Starting at the heading's length keeps the PROFILE heading whole even when every name is
  // shorter, or when there are no members.
  qsizetype nameWidth = 7; // "PROFILE"
  for (const BatchMember &m : members)
    nameWidth = std::max(nameWidth, m.name.size());
  const auto row = [&](const QString &name, const QString &outcome, const QString &lines,
                       const QString &requests, const QString &seconds, const QString &report) {
    // A negative width in QString::arg pads on the right. Name and outcome are left-aligned and
    // the numbers right-aligned: with nameWidth 7, "web" becomes "web    " and 42 lines becomes
    // eight spaces then "42".
    return QStringLiteral("%1  %2  %3  %4  %5  %6\n")
        .arg(name, -int(nameWidth))
        .arg(outcome, -9)
        .arg(lines, 10)
        .arg(requests, 10)
        .arg(seconds, 7)
        .arg(report);
  };
  QString text =
      row(QStringLiteral("PROFILE"), QStringLiteral("OUTCOME"), QStringLiteral("LINES"),
          QStringLiteral("REQUESTS"), QStringLiteral("SECONDS"), QStringLiteral("REPORT"));
  for (const BatchMember &m : members) {
    const RunRecordEntry &r = m.run;
    text += row(m.name, r.outcome, known(r.linesRead), known(r.requests),
                QString::number(r.seconds), r.report.isEmpty() ? QStringLiteral("-") : r.report);
    // The reason goes on its own line, indented, so rows keep their columns.
    if (!r.reason.isEmpty())
      text += QStringLiteral("    ") + r.reason + QLatin1Char('\n');
  }
  return text;
}

QByteArray BatchSummaryJson(const QList<BatchMember> &members, int exitCode) {
  QJsonArray runs;
  for (const BatchMember &m : members) {
    const RunRecordEntry &r = m.run;
    runs.append(QJsonObject{
        {QStringLiteral("name"), m.name},
        {QStringLiteral("profile"), m.profile},
        {QStringLiteral("outcome"), r.outcome},
        {QStringLiteral("reason"), r.reason},
        {QStringLiteral("start"), r.start.isValid() ? QJsonValue(r.start.toString(Qt::ISODate))
                                                    : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("linesRead"), knownJson(r.linesRead)},
        {QStringLiteral("requests"), knownJson(r.requests)},
        {QStringLiteral("seconds"), r.seconds},
        {QStringLiteral("report"), r.report},
    });
  }
  // Outcomes are matched exactly by countOf, so "Succeeded" would be counted nowhere.
  const QJsonObject summary{
      {QStringLiteral("runs"), runs},
      {QStringLiteral("succeeded"), countOf(members, QLatin1String("succeeded"))},
      {QStringLiteral("failed"), countOf(members, QLatin1String("failed"))},
      {QStringLiteral("stopped"), countOf(members, QLatin1String("stopped"))},
      {QStringLiteral("exitCode"), exitCode},
  };
  return QJsonDocument(summary).toJson(QJsonDocument::Indented);
}

} // namespace kestrum
