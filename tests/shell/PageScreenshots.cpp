// Saves a picture of every tab page of the main window with a profile loaded,
// the window WIDTH pixels wide (default 1024):
//   kestrum_page_screenshots OUTDIR [PROFILE [WIDTH]]

#include "TestServices.h"
#include "shell/Globals.h"
#include "shell/MForm.h"
#include "shell/PageTable.h"
#include "shell/TabStrip.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

using namespace kestrum;

// Builds the main window on a profile with recording message and desktop services, then visits
// each page in pageTable(): it selects the tab, lets it lay out, saves a picture of the window and
// prints its size. A missing OUTDIR ends the run with status 2.
int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: kestrum_page_screenshots OUTDIR [PROFILE]\n", stderr);
    return 2;
  }
  const QString outDir = QString::fromLocal8Bit(argv[1]);
  // Creates OUTDIR with any missing parent folders, so the saves below have a place to write.
  QDir().mkpath(outDir);
  ProgramGlobals &g = globals();
  initProgramPaths(g);
  // Without PROFILE, the default template under ProgramDir is used. initProgramPaths has just
  // filled in ProgramDir.
  g.CurrentProfilePath = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : g.ProgramDir + QStringLiteral("Template/Default.Kestrum");
  testing::RecordingMessages messages;
  testing::RecordingDesktop desktop;
  MForm window({&messages, nullptr, &desktop, false});
  window.OpenData();
  window.AliasBoxUpdate();
  window.ExBoxUpdate();
  window.InitWindow();
  // WIDTH goes through atoi, so text that is not a number gives a width of 0. The height is always
  // 768.
  window.resize(argc > 3 ? std::atoi(argv[3]) : 1024, 768);
  window.show();
  for (int i = 0; i < int(pageTable().size()); ++i) {
    window.MainTab()->setCurrentIndex(i);
    // Pending events are handled here so the newly selected page is laid out and painted before
    // grab().
    QApplication::processEvents();
    QString name = QString::fromUtf8(pageTable()[size_t(i)].caption).toLower();
    // Each run of characters other than a-z and 0-9 becomes one dash. For example, "log files &
    // filters" becomes "log-files-filters".
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    const QString file = QStringLiteral("%1/page-%2-%3.png")
                             .arg(outDir)
                             .arg(i + 1, 2, 10, QLatin1Char('0'))
                             .arg(name);
    window.grab().save(file);
    // The window size is printed next to minimumSizeHint, so a page that needs more room than it
    // was given can be spotted.
    std::printf("%s (%dx%d, smallest %dx%d)\n", qUtf8Printable(file), window.width(),
                window.height(), window.minimumSizeHint().width(),
                window.minimumSizeHint().height());
  }
  return 0;
}
