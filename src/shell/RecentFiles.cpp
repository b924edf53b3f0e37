/*
 * Keeps the recent-files list newest first and builds the strings shown for it. RecordRecentFile
 * shifts entries down to put one in front. RecentMenuCaption escapes and shortens an entry for the
 * File menu. ProfileWindowTitle composes the main window's caption.
 */
#include "RecentFiles.h"

namespace kestrum {

void RecordRecentFile(ApplicationSettings &settings, const QString &name, const QString &path) {
  auto &list = settings.RecentFiles;
  // Without a match, k is the last slot, so the shift from k drops the oldest entry. With a match
  // at i, only entries 0..i-1 move down one, overwriting the old copy.
  int k = kRecentFileCount - 1;
  for (int i = 0; i < kRecentFileCount; ++i) {
    if (list[i].Path == path) {
      k = i;
      break;
    }
  }
  for (int i = k; i >= 1; --i)
    list[i] = list[i - 1];
  list[0] = {name, path};
}

namespace {

// Paths longer than this keep their start and end around an ellipsis.
constexpr int kMenuPathLength = 60;

QString shortenedPath(const QString &path) {
  if (path.size() <= kMenuPathLength)
    return path;
  const int keep = kMenuPathLength - 1;
  // With 60, keep is 59: 19 characters from the start, the ellipsis, then 40 from the end, 60
  // characters in all.
  return path.left(keep / 3) + QChar(0x2026) + path.right(keep - keep / 3);
}

QString shownAsTyped(QString text) {
  // Doubling each ampersand keeps Qt from taking it as a mnemonic marker.
  return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QString RecentMenuCaption(int index, const RecentFile &entry) {
  return QStringLiteral("&%1 %2 \u2014 %3")
      .arg(index + 1)
      .arg(shownAsTyped(entry.Name), shownAsTyped(shortenedPath(entry.Path)));
}

QString ProfileWindowTitle(const QString &name, const QString &path) {
  return QStringLiteral("Kestrum - ") + name + QStringLiteral(" (") + path + QLatin1Char(')');
}

} // namespace kestrum
