// Pictures of the run dialog and of the main window at the end of a real
// run, for the documentation (run under Xvfb; the windows stay up for a few
// seconds so that the whole screen can be captured as well):
//   kestrum_run_screenshots OUTDIR dialog|run|failed|running
// "failed" runs on a log that is not there; "running" on a pipe that never
// delivers, shows the Run menu during the run, then stops it.

#include "TestServices.h"
#include "shell/Globals.h"
#include "shell/MForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace kestrum;

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fputs("usage: kestrum_run_screenshots OUTDIR dialog|run|failed|running\n", stderr);
    return 2;
  }
  const QString outDir = QString::fromLocal8Bit(argv[1]);
  const QLatin1String mode(argv[2]);
  const bool dialog = mode == QLatin1String("dialog");
  QDir().mkpath(outDir);
  ProgramGlobals &g = globals();
  initProgramPaths(g);
  g.CurrentProfilePath = g.ProgramDir + QStringLiteral("Template/Default.Kestrum");
  testing::RecordingDesktop desktop; // the report is not opened in a browser
  MForm window({nullptr, nullptr, &desktop, true});
  window.OpenData();
  if (mode == QLatin1String("failed"))
    window.profile().Settings.LogFile = QStringLiteral("./gone.log");
  if (mode == QLatin1String("running")) {
    const QString fifo = g.ProgramDir + QStringLiteral("never.log");
    QFile::remove(fifo);
    QProcess::execute(QStringLiteral("mkfifo"), {fifo});
    window.profile().Settings.LogFile = QStringLiteral("./never.log");
  }
  window.InitWindow();
  window.resize(1024, 740);
  window.show();

  const auto saved = [&](const QPixmap &picture, const char *name) {
    const QString file = outDir + QLatin1Char('/') + QLatin1String(name);
    picture.save(file);
    std::printf("%s\n", qUtf8Printable(file));
  };
  const auto save = [&](QWidget *widget, const char *name) { saved(widget->grab(), name); };
  if (mode == QLatin1String("running")) {
    QTimer::singleShot(300, &window, [&] { window.mnuRunAnalog_Click(); });
    QTimer::singleShot(1500, &window, [&] {
      save(&window, "main-window-during-a-run.png");
      auto *run = window.menuBar()->findChild<QMenu *>(QStringLiteral("mnuRun"));
      run->popup(window.mapToGlobal(QPoint(60, 30)));
      QTimer::singleShot(500, &window, [&, run] {
        saved(QGuiApplication::primaryScreen()->grabWindow(0), "run-menu-during-a-run.png");
        run->close();
        window.menuEntry(MenuEntries::mnuRunStop)->trigger();
        QTimer::singleShot(1500, &window, [&] {
          save(&window, "main-window-run-stopped.png");
          QTimer::singleShot(1000, qApp, &QApplication::quit);
        });
      });
    });
    return app.exec();
  }
  QTimer::singleShot(300, &window, [&] {
    if (dialog)
      window.mnuRunSettings_Click();
    else
      window.mnuRunResult_Click();
  });
  auto *poll = new QTimer(&window);
  QObject::connect(poll, &QTimer::timeout, &window, [&] {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
      return;
    poll->stop();
    if (dialog) {
      save(modal, "run-dialog.png");
      QTimer::singleShot(4000, qApp, &QApplication::quit);
      return;
    }
    const bool failed = mode == QLatin1String("failed");
    save(modal, failed ? "run-failed-message.png" : "run-finished-message.png");
    save(&window, failed ? "main-window-run-failed.png" : "main-window-run-ending.png");
    QTimer::singleShot(4000, modal, [&, modal, failed] {
      modal->close(); // OK on the message: the run ends
      QTimer::singleShot(500, &window, [&, failed] {
        if (!failed)
          save(&window, "main-window-after-run.png");
        QTimer::singleShot(4000, qApp, &QApplication::quit);
      });
    });
  });
  poll->start(100);
  return app.exec();
}
