// "Run Analog and show result" from the main window's menu, with the real
// analyser and the window's own Tellurix control.

#include "RunFixture.h"
#include "runs/HistoryLedger.h"
#include "shell/Globals.h"
#include "shell/MForm.h"
#include "shell/RunDialog.h"
#include "shell/TellurixHost.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <sys/stat.h>

namespace kestrum::testing {
namespace {

// Builds a real main window over the fixture's recording message, dialog and desktop services,
// with the shared program globals reset around every test so one test's settings do not reach the
// next.
class WindowRun : public RunFixture {
protected:
  void SetUp() override {
    RunFixture::SetUp();
    ProgramGlobals &g = globals();
    // globals() hands back one shared object that outlives the test, so it is emptied before
    // ProgramDir and the profile path are filled in.
    g = ProgramGlobals{};
    g.ProgramDir = programDir();
    g.CurrentProfilePath = folder.defaultTemplate();
    // The last service flag is true here; NoRunStartsWithoutTheControl builds with false and gets
    // no control, which is why the next assertion can demand one.
    window = std::make_unique<MForm>(MFormServices{&messages, &dialogs, &desktop, true});
    ASSERT_NE(window->Tellurix()->control(), nullptr) << "the Tellurix control is not registered";
    ASSERT_TRUE(window->OpenData().ok());
    window->InitWindow();
  }
  void TearDown() override {
    // The window goes before the globals are cleared, so it is torn down while the settings it was
    // built with still hold.
    window.reset();
    globals() = ProgramGlobals{};
    RunFixture::TearDown();
  }
  // Runs are asynchronous; this returns waitFor's verdict on the pipeline going idle, and callers
  // ASSERT on it so a hung run stops the test.
  bool finish() {
    return waitFor([this] { return !window->Pipeline().Busy(); });
  }
  QString panel(const char *key) const { return window->panelText(QLatin1String(key)); }

  // Scripted dialogs answer file prompts; the desktop records the paths it was asked to open or
  // edit and can be told that opening fails.
  ScriptedFileDialogs dialogs;
  RecordingDesktop desktop;
  std::unique_ptr<MForm> window;
};

TEST_F(WindowRun, RunAndShowResultProducesOpensAndAnnouncesTheReport) {
  QString statusAtAnnouncement;
  // Status is read at the moment the announcement shows, since by the time the run is over it has
  // gone back to "editing".
  messages.onShow = [&] { statusAtAnnouncement = panel("Status"); };

  window->menuEntry(MenuEntries::mnuRunResult)->trigger();
  // Checked straight after the trigger, before finish(), so these are the texts the window shows
  // while the analyser still runs.
  EXPECT_EQ(panel("Main"), QStringLiteral("running Analog..."));
  EXPECT_EQ(panel("Status"), QStringLiteral("running"));
  ASSERT_TRUE(finish());

  // The profile's OutFile "./Report.html" is appended to the program folder as text, so the "./"
  // stays in the path the desktop is asked to open.
  const QString report = programDir() + QStringLiteral("./Report.html");
  EXPECT_TRUE(readText(report).contains(QStringLiteral("Successful requests")));
  EXPECT_EQ(desktop.opened, QStringList{report});
  static const QRegularExpression time(QStringLiteral("^Time:  \\d+ min  \\d+ sec$"));
  EXPECT_TRUE(time.match(panel("RunTime")).hasMatch()) << qPrintable(panel("RunTime"));
  EXPECT_EQ(panel("Main"), QStringLiteral("Analog run finished"));
  EXPECT_EQ(panel("Status"), QStringLiteral("editing"));

  // Two messages: a beep first, then the information box whose lines are joined by "\r\n" and
  // repeat the RunTime panel, escaped for the pattern.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("<beep>"));
  EXPECT_EQ(messages.shown[1].title, QStringLiteral("Analog finished"));
  EXPECT_EQ(messages.shown[1].icon, MessageIcon::Information);
  EXPECT_TRUE(messages.shown[1].text.contains(
      QRegularExpression(QStringLiteral("^Analog finished running\r\n") +
                         QRegularExpression::escape(panel("RunTime")) +
                         QStringLiteral("\r\n\\d+ lines read, \\d+ successful requests$"))))
      << qPrintable(messages.shown[1].text);
  EXPECT_EQ(statusAtAnnouncement, QStringLiteral("finished"));
  // The run must leave the process's working directory where the test started.
  EXPECT_EQ(QDir::currentPath(), startDir);

  // The toolbar's plain run neither opens the report again nor, with the
  // announcement switched off, beeps or shows a message.
  globals().Settings.Options.NoFinishAnnounce = kTrue16;
  // Removed so that its return proves the toolbar run wrote a new report.
  QFile::remove(report);
  window->ToolB_ButtonClick(ToolButtons::Run);
  ASSERT_TRUE(finish());
  EXPECT_TRUE(QFile::exists(report));
  EXPECT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(panel("Status"), QStringLiteral("editing"));
  // Both runs are in the program folder's run record, started by the window.
  EXPECT_EQ(readText(programDir() + QStringLiteral("runs.log"))
                .count(QStringLiteral("\twindow\tsucceeded\t")),
            2);

  // "Show Results" opens the same report; "Show the config file" opens
  // analog.cfg in the editor.
  window->ToolB_ButtonClick(ToolButtons::See);
  // "See" opens the same path a second time, so the list holds it twice.
  EXPECT_EQ(desktop.opened, (QStringList{report, report}));
  window->menuEntry(MenuEntries::mnuRunCreateShow)->trigger();
  EXPECT_EQ(desktop.edited, QStringList{programDir() + QStringLiteral("analog.cfg")});
}

// The run dialog's period reaches the analyser and stays for later runs
// from the menu.
TEST_F(WindowRun, TheRunDialogsPeriodStaysForLaterRuns) {
  globals().Settings.Options.NoFinishAnnounce = kTrue16;
  window->ToolB_ButtonClick(ToolButtons::RunAndSettings);
  // The dialog is found by its object name among the window's children.
  auto *frmSett = window->findChild<RunDialog *>(QStringLiteral("frmSett"));
  ASSERT_NE(frmSett, nullptr);
  EXPECT_TRUE(frmSett->isModal());
  // With "Last Week" chosen the run writes FROM -00-00-07 and TO -00-00-00 into analog.cfg: from
  // seven days back to today.
  frmSett->Opt1(2)->click(); // Last Week
  frmSett->findChild<QPushButton *>(QStringLiteral("Start"))->click();
  EXPECT_EQ(window->profile().Settings.PeriodOption, 2);
  ASSERT_TRUE(finish());
  const QString cfg = programDir() + QStringLiteral("analog.cfg");
  EXPECT_TRUE(readText(cfg).contains(QStringLiteral("FROM -00-00-07\r\nTO -00-00-00\r\n")));
  EXPECT_EQ(desktop.opened, QStringList{programDir() + QStringLiteral("./Report.html")});

  // analog.cfg is deleted so the menu run has to write it again; finding the same period shows the
  // choice was kept in the profile.
  QFile::remove(cfg);
  window->menuEntry(MenuEntries::mnuRunAnalog)->trigger();
  ASSERT_TRUE(finish());
  EXPECT_TRUE(readText(cfg).contains(QStringLiteral("FROM -00-00-07\r\nTO -00-00-00\r\n")));
  EXPECT_EQ(desktop.opened.size(), 1);
}

// A run whose log is a pipe that never delivers: the analyser waits.
class BlockedWindowRun : public WindowRun {
protected:
  // A normal run first leaves a report to compare against; then the log becomes a FIFO nobody
  // writes to, and InitWindow is called again so the window takes up the changed profile.
  void SetUp() override {
    WindowRun::SetUp();
    globals().Settings.Options.NoFinishAnnounce = kTrue16;
    window->menuEntry(MenuEntries::mnuRunAnalog)->trigger();
    ASSERT_TRUE(finish());
    oldReport = readText(report());
    ASSERT_FALSE(oldReport.isEmpty());
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(folder.file(QStringLiteral("never.log"))).constData(), 0600), 0);
    window->profile().Settings.LogFile = QStringLiteral("./never.log");
    window->InitWindow();
  }
  QString report() const { return programDir() + QStringLiteral("./Report.html"); }
  bool enabled(const char *entry) const { return window->menuEntry(MenuName{entry})->isEnabled(); }
  QString oldReport;
};

TEST_F(BlockedWindowRun, WhileARunGoesOnOnlyStopIsOfferedAndStopKeepsTheOldReport) {
  // Stop is offered only while a run is going on.
  EXPECT_FALSE(enabled("mnuRunStop"));
  window->menuEntry(MenuEntries::mnuRunAnalog)->trigger();
  EXPECT_TRUE(window->Pipeline().Busy());
  for (const char *entry :
       {"mnuRunAnalog", "mnuRunResult", "mnuRunCreateRun", "mnuRunSettings", "mnuRunKeepHistory"})
    EXPECT_FALSE(enabled(entry)) << entry;
  EXPECT_FALSE(window->toolButton(ToolButtons::Run)->isEnabled());
  EXPECT_TRUE(window->toolButton(ToolButtons::Stop)->isEnabled());
  EXPECT_TRUE(enabled("mnuRunStop"));

  // Closing asks first; No keeps the window and the run.
  messages.answers.push_back(MessageAnswer::No);
  EXPECT_FALSE(window->close());
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, QStringLiteral("A run is in progress. Stop it and quit?"));
  EXPECT_EQ(messages.shown.back().icon, MessageIcon::Question);
  EXPECT_EQ(messages.shown.back().title, QStringLiteral("Kestrum"));
  EXPECT_TRUE(window->Pipeline().Busy());

  // Stopping ends the blocked analyser; the report must be byte-equal to the one from the earlier
  // run.
  window->ToolB_ButtonClick(ToolButtons::Stop);
  ASSERT_TRUE(finish());
  EXPECT_EQ(panel("Status"), QStringLiteral("stopped"));
  EXPECT_EQ(panel("Main"), QStringLiteral("Analog run stopped"));
  EXPECT_EQ(readText(report()), oldReport);
  EXPECT_TRUE(enabled("mnuRunAnalog"));
  EXPECT_FALSE(enabled("mnuRunStop"));
}

// Run > "Keep history of rotated logs" makes the window's runs keep the
// current profile's rotated logs in caches beside it.
TEST_F(WindowRun, KeepHistoryEntryMakesTheRunsKeepRotatedLogs) {
  globals().Settings.Options.NoFinishAnnounce = kTrue16;
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("logs")));
  const QByteArray sample = readText(folder.file(QStringLiteral("SampleAccess.log"))).toLatin1();
  ASSERT_FALSE(sample.isEmpty());
  ASSERT_TRUE(writeText(folder.file(QStringLiteral("logs/access.log.1")), sample));
  // The current log holds only the first sample line and the rotated one the whole sample, so the
  // single ledger entry can only be the rotated file.
  ASSERT_TRUE(writeText(folder.file(QStringLiteral("logs/access.log")),
                        sample.left(sample.indexOf('\n') + 1)));
  // With the profile at Site.Kestrum, its history cache is the Site.history/ folder beside it.
  globals().CurrentProfilePath = folder.file(QStringLiteral("Site.Kestrum"));
  // The wildcard matches both access.log and access.log.1.
  window->profile().Settings.LogFile = QStringLiteral("./logs/access.log*");
  window->InitWindow();

  QAction *keep = window->menuEntry(MenuEntries::mnuRunKeepHistory);
  EXPECT_TRUE(keep->isCheckable());
  EXPECT_FALSE(keep->isChecked());
  // The entry is checkable, so triggering it flips it to checked.
  keep->trigger();
  EXPECT_TRUE(keep->isChecked());

  window->menuEntry(MenuEntries::mnuRunAnalog)->trigger();
  ASSERT_TRUE(finish());
  EXPECT_EQ(panel("Main"), QStringLiteral("Analog run finished"));
  HistoryLedger ledger;
  ASSERT_TRUE(ReadHistoryLedger(folder.file(QStringLiteral("Site.history/")), ledger).ok());
  EXPECT_TRUE(ledger.keep);
  ASSERT_EQ(ledger.entries.size(), 1);
  EXPECT_EQ(ledger.entries[0].seenPath, folder.file(QStringLiteral("logs/access.log.1")));
}

TEST_F(WindowRun, NoRunStartsWithoutTheControl) {
  window.reset();
  // Built with the last flag false, so the window has no Tellurix control; the run is refused with
  // a critical message and no report appears.
  window = std::make_unique<MForm>(MFormServices{&messages, &dialogs, &desktop, false});
  ASSERT_TRUE(window->OpenData().ok());
  window->InitWindow();
  window->menuEntry(MenuEntries::mnuRunResult)->trigger();
  EXPECT_FALSE(window->Pipeline().Busy());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Kestrum error"));
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QLatin1String("The Tellurix control is not")));
  EXPECT_EQ(panel("Status"), QStringLiteral("editing"));
  EXPECT_FALSE(QFileInfo::exists(programDir() + QStringLiteral("Report.html")));
}

TEST_F(WindowRun, WhenNothingCanOpenTheReportItsPathIsShown) {
  globals().Settings.Options.NoFinishAnnounce = kTrue16;
  // With opening made to fail, the window falls back to showing the report's path.
  desktop.openSucceeds = false;
  window->menuEntry(MenuEntries::mnuRunResult)->trigger();
  ASSERT_TRUE(finish());
  const QString report = programDir() + QStringLiteral("./Report.html");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("No program could open the report. It is here:\r\n") + report);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
}

} // namespace
} // namespace kestrum::testing
