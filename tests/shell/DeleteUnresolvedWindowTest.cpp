// The DNS clean-up window on a real program folder: the file list follows
// the pattern, the button waits for a click, the clean-up runs and reports.

#include "shell/DeleteUnresolvedWindow.h"
#include "ShellFixture.h"
#include "TestFiles.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

namespace kestrum::testing {
namespace {

// Fixture: a temporary folder holding two .KestrumDNS files and notes.txt, each with one line
// ending in "*" and one ending in a name; the window gets the folder path with a trailing slash
// and a recording message sink.
class DeleteUnresolvedWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The b file is written before the a file, so the a, b order the tests expect does not come
    // from the order the files were written.
    for (const char *name : {"b.KestrumDNS", "a.KestrumDNS", "notes.txt"})
      test::writeAll(dir.filePath(QLatin1String(name)), "1 x *\n2 y name\n");
    window = std::make_unique<DeleteUnresolvedWindow>(dir.path() + QLatin1Char('/'), messages);
  }
  // Collects the row texts in display order, so the tests compare order as well as content.
  QStringList listed() const {
    QStringList names;
    for (int i = 0; i < window->FileSelect->count(); ++i)
      names << window->FileSelect->item(i)->text();
    return names;
  }
  QTemporaryDir dir;
  RecordingMessages messages;
  std::unique_ptr<DeleteUnresolvedWindow> window;
};

TEST_F(DeleteUnresolvedWindowTest, ListsThePatternsFilesOfTheProgramFolder) {
  EXPECT_EQ(listed(), (QStringList{"a.KestrumDNS", "b.KestrumDNS"}));
  window->Pattern->setText(QStringLiteral("*.txt"));
  EXPECT_EQ(listed(), QStringList{"notes.txt"});
  // With no match the list is empty and the button stays disabled.
  window->Pattern->setText(QStringLiteral("nothing*"));
  EXPECT_TRUE(listed().isEmpty());
  EXPECT_FALSE(window->DelUn->isEnabled());
}

TEST_F(DeleteUnresolvedWindowTest, CleansTheClickedFileAndSaysSo) {
  EXPECT_FALSE(window->DelUn->isEnabled());
  QListWidgetItem *b = window->FileSelect->item(1);
  window->FileSelect->setCurrentItem(b);
  // The row is made current and the click signal is emitted by hand, because setCurrentItem alone
  // does not emit itemClicked.
  emit window->FileSelect->itemClicked(b);
  ASSERT_TRUE(window->DelUn->isEnabled());

  QSignalSpy finished(window.get(), &DeleteUnresolvedWindow::cleanupFinished);
  window->DelUn->click();
  // The clean-up reports its end through cleanupFinished, so the test waits up to ten seconds for
  // that signal before checking the files.
  ASSERT_TRUE(finished.wait(10000));

  // The "*" line is dropped and the kept line is rewritten with CR LF; the untouched contents move
  // to "Old b.KestrumDNS", and the unselected a file stays as it was.
  EXPECT_EQ(test::readAll(dir.filePath(QStringLiteral("b.KestrumDNS"))), "2 y name\r\n");
  EXPECT_EQ(test::readAll(dir.filePath(QStringLiteral("Old b.KestrumDNS"))), "1 x *\n2 y name\n");
  EXPECT_EQ(test::readAll(dir.filePath(QStringLiteral("a.KestrumDNS"))), "1 x *\n2 y name\n");
  ASSERT_EQ(messages.shown.size(), 1u);
  // The counts match the file's two lines: one removed, one kept.
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("Unresolved DNS Data deleted\n\n1 unresolved entries removed, 1 kept; "
                           "the old file is 'Old b.KestrumDNS'"));
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Message"));
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
  EXPECT_EQ(window->MProg->value(), 100);
  EXPECT_TRUE(window->DelUn->isEnabled()) << "it can be used again";
  // The list is read again: the backup shows, the cleaned file stays selected.
  EXPECT_EQ(listed(), (QStringList{"Old b.KestrumDNS", "a.KestrumDNS", "b.KestrumDNS"}));
  ASSERT_TRUE(window->FileSelect->currentItem());
  EXPECT_EQ(window->FileSelect->currentItem()->text(), QStringLiteral("b.KestrumDNS"));
}

TEST_F(DeleteUnresolvedWindowTest, NoSelectionOrAVanishedFileIsReportedAndChangesNothing) {
  QListWidgetItem *a = window->FileSelect->item(0);
  window->FileSelect->setCurrentItem(a);
  emit window->FileSelect->itemClicked(a);
  // Refilling the list clears the selection, so the click only warns.
  window->RefreshFileList(); // the list refilled: nothing is selected any more
  window->DelUn->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Exclamation);

  window->FileSelect->setCurrentRow(0);
  // The selected file is deleted before the click: the run still ends with the signal, its message
  // names the file, and no backup appears.
  QFile::remove(dir.filePath(QStringLiteral("a.KestrumDNS")));
  QSignalSpy finished(window.get(), &DeleteUnresolvedWindow::cleanupFinished);
  window->DelUn_Click();
  ASSERT_TRUE(finished.wait(10000));
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_TRUE(messages.shown[1].text.contains(QLatin1String("a.KestrumDNS")));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Old a.KestrumDNS"))));
}

} // namespace
} // namespace kestrum::testing
