// The main window keeps the user's work and shows where it stands: a file
// chosen in the New/Open dialog that cannot be read never becomes the file
// Save writes; a cancelled Save As keeps the window and its edits; the
// title marks unsaved edits; the save dialog refuses a missing folder; the
// status bar shows the reporting period in force.

#include "ShellFixture.h"
#include "TestFiles.h"
#include "profile/ProfileFile.h"
#include "shell/ControlValues.h"
#include "shell/FieldControls.h"
#include "shell/MainWindowTables.h"
#include "shell/NewOpenChoice.h"
#include "shell/NewOpenDialog.h"
#include "shell/RunDialog.h"
#include "shell/SaveFileDialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

namespace kestrum::testing {
namespace {

class KeepingWork : public ShellFixture {
protected:
  void SetUp() override {
    ShellFixture::SetUp();
    Profile a;
    a.Settings.ProfileName = QStringLiteral("A");
    a.Settings.LogFile = QStringLiteral("a.log");
    ASSERT_TRUE(WriteProfileFile(path(QStringLiteral("A.Kestrum")), a).ok());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Template")));
    ASSERT_TRUE(WriteProfileFile(path(QStringLiteral("Template/Default.Kestrum")), a).ok());
  }
  QWidget *logFile() const { return window->fieldControl<Field::LogFile>(); }
  // Types into the log file field as the user would, and lets the window
  // compare it with the saved profile.
  void typeIntoLogFile(const QString &keys) {
    logFile()->setFocus();
    QTest::keyClicks(logFile(), keys);
    QApplication::processEvents();
  }
  Profile onDisk(const QString &name) const {
    Profile read;
    EXPECT_TRUE(ReadProfileFile(path(name), read).ok());
    return read;
  }
};

// "open existing profile" in the real New/Open dialog picks a damaged file:
// it is reported by name and reason, the title and path stay A's, and
// Ctrl+S writes the edit to A while the damaged file stays as it was.
TEST_F(KeepingWork, AnUnreadableChoiceInTheNewOpenDialogIsNeverSavedTo) {
  const QString a = path(QStringLiteral("A.Kestrum"));
  const QString damaged = path(QStringLiteral("Damaged.Kestrum"));
  test::writeAll(damaged, QByteArray(100, 'x'));
  ASSERT_TRUE(window->document().Load(a));
  const QString title = window->windowTitle();
  setControlText(logFile(), QStringLiteral("edited.log"));

  windows.newOpen = [&] {
    NewOpenChoice choice(globals(), messages, dialogs, window->OpenDialog());
    NewOpenDialog dialog(choice, window.get());
    dialog.OType(NewOpenChoice::PickOption)->click(); // picks the file at once
    return dialog.result() == QDialog::Accepted;
  };
  dialogs.answer = damaged;
  window->menuEntry(MenuEntries::mnuFileNew)->trigger();
  ASSERT_EQ(windows.shown, QStringList{"NewOpen"});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.shown[0].text.startsWith(
      QStringLiteral("Could not open file\n\nDamaged.Kestrum\n%1 is not a whole profile file")
          .arg(damaged)))
      << qPrintable(messages.shown[0].text);
  EXPECT_EQ(globals().CurrentProfilePath, a);
  EXPECT_EQ(window->windowTitle(), title);
  EXPECT_EQ(controlText(logFile()), QStringLiteral("edited.log"));

  window->menuEntry(MenuEntries::mnuFileSave)->trigger(); // Ctrl+S
  EXPECT_EQ(onDisk(QStringLiteral("A.Kestrum")).Settings.LogFile, QStringLiteral("edited.log"));
  EXPECT_EQ(QFileInfo(damaged).size(), 100);
  EXPECT_EQ(window->panelText(QStringLiteral("Main")), QStringLiteral("Saved A.Kestrum"));
}

// Exit (the menu entry or the close box) on an edited template: Yes to the
// save prompt opens Save As; cancelling it keeps the window open with the
// edits, and nothing is written.
TEST_F(KeepingWork, ExitYesThenCancelledSaveAsKeepsTheWindowAndTheEdits) {
  const QString templatePath = path(QStringLiteral("Template/Default.Kestrum"));
  ASSERT_TRUE(window->document().Load(templatePath));
  window->show();
  globals().Settings.Options.AskToSave = kTrue16;
  setControlText(logFile(), QStringLiteral("edited.log"));
  const std::function<void()> exits[] = {
      [&] { window->menuEntry(MenuEntries::mnuFileExit)->trigger(); },
      [&] { window->close(); },
  };
  for (const auto &exit : exits) {
    messages.shown.clear();
    messages.answers = {MessageAnswer::Yes};
    dialogs.asked.clear();
    dialogs.answer = QString(); // Save As cancelled
    exit();
    EXPECT_EQ(messages.texts(), QStringList{"Data Changed - Do you want to save?"});
    EXPECT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controlText(logFile()), QStringLiteral("edited.log"));
    EXPECT_EQ(globals().CurrentProfilePath, templatePath);
    EXPECT_FALSE(QFile::exists(globals().SettingsFile));
  }
  EXPECT_EQ(onDisk(QStringLiteral("Template/Default.Kestrum")).Settings.LogFile,
            QStringLiteral("a.log"));
}

// The title carries the standard modified mark while the window differs
// from the saved profile: typing sets it, undoing the edit or saving clears
// it, and the title the window system shows ends in "*" only then.
TEST_F(KeepingWork, TheTitleMarksUnsavedEdits) {
  const QString a = path(QStringLiteral("A.Kestrum"));
  ASSERT_TRUE(window->document().Load(a));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const QString shown = QStringLiteral("Kestrum - A (%1)").arg(a);
  EXPECT_EQ(window->windowTitle(), shown + QStringLiteral("[*]"));
  EXPECT_FALSE(window->isWindowModified());
  EXPECT_EQ(window->windowHandle()->title(), shown);

  typeIntoLogFile(QStringLiteral("x"));
  EXPECT_TRUE(window->isWindowModified());
  EXPECT_EQ(window->windowHandle()->title(), shown + QLatin1Char('*'));
  QTest::keyClick(logFile(), Qt::Key_Backspace);
  QApplication::processEvents();
  EXPECT_FALSE(window->isWindowModified()) << "the field is as saved again";

  typeIntoLogFile(QStringLiteral("y"));
  EXPECT_TRUE(window->isWindowModified());
  window->menuEntry(MenuEntries::mnuFileSave)->trigger();
  EXPECT_FALSE(window->isWindowModified());
  EXPECT_EQ(window->windowHandle()->title(), shown);
}

// The save dialog stays open on a file in a folder that does not exist and
// says why; a file in a folder that exists closes it.
TEST_F(KeepingWork, TheSaveDialogRefusesAFolderThatDoesNotExist) {
  SaveFileDialog dialog(window->SaveDialog(), dir.path(), messages);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  const QString missing = dir.path() + QStringLiteral("/NoSuchFolder/B.Kestrum");
  dialog.selectFile(missing);
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("The folder \"%1/NoSuchFolder\" does not exist. Please choose a folder "
                           "that exists.")
                .arg(dir.path()));
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Exclamation);

  dialog.selectFile(path(QStringLiteral("B.Kestrum")));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.selectedFiles(), QStringList{path(QStringLiteral("B.Kestrum"))});
  EXPECT_EQ(messages.shown.size(), 1u);
}

// The "Period" panel shows the period of the next run: the whole log at
// first, then what the run dialog chose.
TEST_F(KeepingWork, ThePeriodPanelShowsTheRunDialogsChoice) {
  EXPECT_EQ(window->panelText(QStringLiteral("Period")), QStringLiteral("whole log"));
  window->mnuRunSettings_Click();
  auto *frmSett = window->findChild<RunDialog *>(QStringLiteral("frmSett"));
  ASSERT_NE(frmSett, nullptr);
  emit frmSett->PeriodChosen(QStringLiteral("last 30 days"));
  EXPECT_EQ(window->panelText(QStringLiteral("Period")), QStringLiteral("last 30 days"));
  frmSett->close();
}

} // namespace
} // namespace kestrum::testing
