/*
 * Stages a run's report and chart folder under hidden random names beside the real ones, then
 * swaps them in on success or deletes them on failure. StageReport reads the command file, takes
 * its last OUTFILE and its chart folder, and fills ReportStaging with the staged paths and the
 * analyser commands (+O, +CLOCALCHARTDIR) that send output there. CommitReport renames the staged
 * report over the real one, then swaps the chart folders by way of a third name so the old charts
 * can be moved back if the swap fails. StageReport comes first, then CommitReport or
 * DiscardReport.
 */
#include "ReportStaging.h"

#include "ChartFolder.h"

#include "profile/CommandReader.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrum {
namespace {

// ".NAME.part-XXXXXX" beside path, a name nobody uses yet.
QString partName(const QString &path) {
  const QFileInfo file(path);
  // Draws random six-hex-digit suffixes until one names no existing file; e.g. 0xa3f gives
  // "000a3f", so report.txt gets the sibling .report.txt.part-000a3f.
  for (;;) {
    const QString suffix =
        QString::number(QRandomGenerator::global()->bounded(0x1000000), 16).rightJustified(6, u'0');
    const QString name =
        file.dir().filePath(QLatin1Char('.') + file.fileName() + QStringLiteral(".part-") + suffix);
    if (!QFileInfo::exists(name))
      return name;
  }
}

// Drops one trailing slash so a folder can be renamed or given a sibling name: "charts/" becomes
// "charts".
QString withoutSlash(QString dir) {
  if (dir.endsWith(QLatin1Char('/')))
    dir.chop(1);
  return dir;
}

// The last OUTFILE of the commands ("" when none).
QString outFileOf(const CommandFile &commands) {
  // Later OUTFILE lines override earlier ones; an OUTFILE without arguments is skipped and leaves
  // the previous one in force.
  QString outFile;
  for (const CommandLine &line : commands.lines)
    if (line.kind == CommandLine::Command && line.name == QLatin1String("OUTFILE") &&
        !line.arguments.isEmpty())
      outFile = line.arguments.first();
  return outFile;
}

bool renameOver(const QString &from, const QString &to, QString *why) {
  // std::rename replaces an existing target file in one step, so the report is either the old or
  // the new one; on failure the errno text goes to *why.
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
    return true;
  *why = QString::fromLocal8Bit(std::strerror(errno));
  return false;
}

} // namespace

Result StageReport(const QString &configPath, const QString &programDir, ReportStaging &staging) {
  // Reset first so a failed read leaves no stale paths for CommitReport or DiscardReport.
  staging = {};
  CommandFile commands;
  if (Result read = ReadCommandFile(configPath, commands); !read.ok())
    return read;
  const QString outFile = outFileOf(commands);
  const bool toStdout = outFile == QLatin1String("-") ||
                        outFile.compare(QLatin1String("stdout"), Qt::CaseInsensitive) == 0;
  // A '%' marks date codes, so the final name is not known here.
  if (!outFile.isEmpty() && !toStdout && !outFile.contains(QLatin1Char('%'))) {
    staging.reportPath = QDir::cleanPath(QDir(programDir).absoluteFilePath(outFile));
    staging.stagedReport = partName(staging.reportPath);
    // +O with the staged path makes the analyser write the report there instead of at OUTFILE.
    staging.arguments << QStringLiteral("+O") + staging.stagedReport;
  }
  if (const auto charts = ChartFolderOf(commands, programDir)) {
    const QString staged = partName(withoutSlash(charts->localDir)) + QLatin1Char('/');
    // If the staged folder cannot be made, the charts are left unstaged and go where the command
    // file says.
    if (QDir().mkpath(staged)) {
      staging.chartDir = charts->localDir;
      staging.stagedCharts = staged;
      staging.arguments << charts->arguments.first() // the name the report's images use
                        << QStringLiteral("+CLOCALCHARTDIR \"%1\"").arg(staged);
    }
  }
  return Result::success();
}

Result CommitReport(const ReportStaging &staging) {
  QString why;
  // The report moves first; if that fails the staged charts are left as they are.
  if (!staging.stagedReport.isEmpty() &&
      !renameOver(staging.stagedReport, staging.reportPath, &why))
    return Result::failure(
        QStringLiteral("the report %1 could not be replaced (%2)").arg(staging.reportPath, why));
  if (staging.stagedCharts.isEmpty())
    return Result::success();
  QDir staged(staging.stagedCharts);
  if (staged.isEmpty()) { // no chart this time: the old ones stay
    QDir().rmdir(withoutSlash(staging.stagedCharts));
    return Result::success();
  }
  const QString final = withoutSlash(staging.chartDir);
  QString old;
  // rename cannot replace a non-empty folder, so the existing one is first moved aside under a
  // fresh part name.
  if (QFileInfo::exists(final)) {
    old = partName(final);
    if (!renameOver(final, old, &why))
      return Result::failure(
          QStringLiteral("the chart folder %1 could not be replaced (%2)").arg(final, why));
  }
  if (!renameOver(withoutSlash(staging.stagedCharts), final, &why)) {
    // The swap failed: the set-aside old charts go back under the final name before the error is
    // returned.
    if (!old.isEmpty())
      renameOver(old, final, &why);
    return Result::failure(
        QStringLiteral("the chart folder %1 could not be replaced (%2)").arg(final, why));
  }
  if (!old.isEmpty())
    QDir(old).removeRecursively();
  return Result::success();
}

void DiscardReport(const ReportStaging &staging) {
  // Only the staged paths are removed; the real report and chart folder are left untouched.
  if (!staging.stagedReport.isEmpty())
    QFile::remove(staging.stagedReport);
  if (!staging.stagedCharts.isEmpty())
    QDir(staging.stagedCharts).removeRecursively();
}

} // namespace kestrum
