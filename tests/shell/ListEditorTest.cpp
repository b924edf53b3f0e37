// The alias, inclusion/exclusion and report-order editors.

#include "ShellFixture.h"
#include "shell/ControlValues.h"
#include "shell/ListEditing.h"
#include "shell/ListEditors.h"
#include "shell/ReportTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace kestrum::testing {
namespace {

// Fills entries from the front, one text per entry in the given order; all later entries keep
// their default, empty text.
ProfileList listOf(std::initializer_list<const char *> texts) {
  ProfileList list;
  int i = 0;
  for (const char *t : texts)
    list[size_t(i++)].Text = QString::fromUtf8(t);
  return list;
}

// Fills every one of the kListSize entries, so no empty entry is left for an append.
ProfileList fullList() {
  ProfileList list;
  for (int i = 0; i < kListSize; ++i)
    list[size_t(i)].Text = QStringLiteral("entry %1").arg(i);
  return list;
}

// Returns the texts of the entries usedListLength counts; the "box ends at the first empty entry"
// case expects {"a"} for a, "", c, so counting stops at the first empty text.
QStringList used(const ProfileList &list) {
  QStringList out;
  for (int i = 0; i < usedListLength(list); ++i)
    out << list[size_t(i)].Text;
  return out;
}

// Each case gives a list, an index to delete and the used entries expected after; -1 and 5 lie
// outside the used entries and must leave the list as it was.
TEST(ListEditing, DeleteClosesTheGap) {
  const struct {
    ProfileList before;
    int index;
    QStringList after;
  } cases[] = {
      {listOf({"a", "b", "c"}), 0, {"b", "c"}}, {listOf({"a", "b", "c"}), 1, {"a", "c"}},
      {listOf({"a", "b", "c"}), 2, {"a", "b"}}, {listOf({"a"}), 0, {}},
      {listOf({"a", "b"}), 5, {"a", "b"}}, // past the end: nothing to do
      {listOf({"a", "b"}), -1, {"a", "b"}},
  };
  for (const auto &c : cases) {
    // Copied per case, so one case's deletion never reaches the next.
    ProfileList list = c.before;
    DeleteListEntry(list, c.index);
    EXPECT_EQ(used(list), c.after) << c.index;
  }
}

TEST(ListEditing, DeletingFromAFullListEmptiesTheLastEntry) {
  ProfileList list = fullList();
  DeleteListEntry(list, 0);
  EXPECT_EQ(list[0].Text, QStringLiteral("entry 1"));
  // Deleting index 0 moves each later entry down one place: index kListSize - 2 now holds what was
  // last, "entry kListSize-1", which equals "entry 1000" only when kListSize is 1001.
  EXPECT_EQ(list[kListSize - 2].Text, QStringLiteral("entry 1000"));
  EXPECT_TRUE(list[kListSize - 1].Text.isEmpty());
}

TEST(ListEditing, AppendFillsTheFirstEmptyEntryAndRefusesWhenFull) {
  ProfileList list = listOf({"a", "b"});
  // "c" goes into index 2, the first empty entry after "a" and "b", and true is returned.
  EXPECT_TRUE(AppendListEntry(list, QStringLiteral("c")));
  EXPECT_EQ(used(list), (QStringList{"a", "b", "c"}));

  ProfileList full = fullList();
  const ProfileList before = full;
  EXPECT_FALSE(AppendListEntry(full, QStringLiteral("one too many")));
  // The whole list, empty entries included, is compared, so a refused append changes nothing
  // anywhere.
  EXPECT_TRUE(full == before);
}

// Parts are joined with one blank each and kept exactly as typed: empty parts still add their
// blanks, giving two trailing blanks, and " *.gif " keeps its own spaces, giving two blanks after
// FILEEXCLUDE.
TEST(ListEditing, LinesAreJoinedWithSingleBlanksAsTyped) {
  EXPECT_EQ(AliasLine("HOSTALIAS", "T", "R"), QStringLiteral("HOSTALIAS T R"));
  EXPECT_EQ(AliasLine("HOSTALIAS *.a.com a", "", ""), QStringLiteral("HOSTALIAS *.a.com a  "));
  EXPECT_EQ(InclusionLine("FILEEXCLUDE", " *.gif "), QStringLiteral("FILEEXCLUDE  *.gif "));
  EXPECT_EQ(SearchEngineLine("P", "q"), QStringLiteral("SEARCHENGINE P q"));
}

// The editors without the window: what each edit does to the two lists and
// what the edited list's box shows afterwards.
TEST(ListEditorsWithoutWindow, EditsChangeOneListAndAnswerItsBox) {
  using Edit = std::function<std::optional<ListBoxContents>(kestrum::ListEditors &)>;
  const struct {
    const char *name;
    ProfileList aliases, excludes;
    Edit edit;
    QStringList aliasesAfter, excludesAfter;
    std::optional<QStringList> shown; // none: the box is left as it is
    // Only the full-list case expects a message; every other edit must show none.
    size_t messages = 0;
  } cases[] = {
      {"alias",
       listOf({"FILEALIAS a b"}),
       listOf({"HOSTEXCLUDE x"}),
       [](kestrum::ListEditors &e) {
         // The three parts become one alias line appended to Aliases; Excludes stays as it was.
         return e.AliasNew({"HOSTALIAS", "T", "R"});
       },
       {"FILEALIAS a b", "HOSTALIAS T R"},
       {"HOSTEXCLUDE x"},
       QStringList{"FILEALIAS a b", "HOSTALIAS T R"}},
      {"inclusion",
       listOf({"FILEALIAS a b"}),
       listOf({"HOSTEXCLUDE x"}),
       [](kestrum::ListEditors &e) {
         // Inclusions go into Excludes, after the lines already there.
         return e.ExNew({"FILEEXCLUDE", "*.gif"});
       },
       {"FILEALIAS a b"},
       {"HOSTEXCLUDE x", "FILEEXCLUDE *.gif"},
       QStringList{"HOSTEXCLUDE x", "FILEEXCLUDE *.gif"}},
      {"search engine",
       {},
       listOf({"HOSTEXCLUDE x"}),
       [](kestrum::ListEditors &e) {
         // Search engine lines share the Excludes list with inclusions and are appended there too.
         return e.SeTNew({"*google.*/search*", "q"});
       },
       {},
       {"HOSTEXCLUDE x", "SEARCHENGINE *google.*/search* q"},
       QStringList{"HOSTEXCLUDE x", "SEARCHENGINE *google.*/search* q"}},
      {"delete the selected alias",
       listOf({"a", "b", "c"}),
       listOf({"x"}),
       [](kestrum::ListEditors &e) { return e.Delete(EditedList::Aliases, 1); },
       {"a", "c"},
       {"x"},
       QStringList{"a", "c"}},
      {"delete the last exclusion",
       listOf({"a"}),
       listOf({"x", "y"}),
       [](kestrum::ListEditors &e) { return e.Delete(EditedList::Excludes, 1); },
       {"a"},
       {"x"},
       QStringList{"x"}},
      {"delete without a selection",
       listOf({"a"}),
       listOf({"x"}),
       [](kestrum::ListEditors &e) { return e.Delete(EditedList::Excludes, -1); },
       {"a"},
       {"x"},
       std::nullopt},
      {"the box ends at the first empty entry",
       listOf({"a", "", "c"}),
       {},
       [](kestrum::ListEditors &e) { return e.Contents(EditedList::Aliases); },
       {"a"},
       {},
       QStringList{"a"}},
      {"create on a full list",
       {},
       fullList(),
       [](kestrum::ListEditors &e) {
         // On a full Excludes list the line is refused with one message, the list is unchanged,
         // and the box is still refilled with the whole full list.
         return e.ExNew({"FILEEXCLUDE", "*.gif"});
       },
       {},
       used(fullList()),
       used(fullList()),
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Profile profile;
    profile.Aliases = c.aliases;
    profile.Excludes = c.excludes;
    RecordingMessages messages;
    // The editors work on this profile, so after the edit both lists are read back from it.
    kestrum::ListEditors editors(profile, messages);
    const std::optional<ListBoxContents> shown = c.edit(editors);
    EXPECT_EQ(used(profile.Aliases), c.aliasesAfter);
    EXPECT_EQ(used(profile.Excludes), c.excludesAfter);
    // Checked with ASSERT so the box contents are only read when the edit returned some.
    ASSERT_EQ(shown.has_value(), c.shown.has_value());
    if (shown) {
      EXPECT_EQ(shown->lines, *c.shown);
      EXPECT_FALSE(shown->deleteEnabled); // a refilled box has nothing selected
    }
    EXPECT_EQ(messages.shown.size(), c.messages);
  }
}

using ListEditors = ShellFixture;

// Drives one list editor through the window: create, select, delete.
struct EditorCase {
  const char *name;
  const char *box;
  const char *deleteButton;
  ProfileList Profile::*list;
  // Sets the input fields as a user would, for the create method to read.
  std::function<void(MForm &)> fill; // fills the input fields
  // The window's Create handler for this editor, called through the member pointer.
  void (MForm::*create)();
  const char *expected;
};

// The input fields of an editor.
QList<QWidget *> inputsOf(const MForm &w, const QString &editor) {
  namespace C = PageControls;
  // Picks the fields by case name; any name other than alias or inclusion gets the search engine
  // fields.
  if (editor == QLatin1String("alias"))
    return {w.control(C::AliasAdd1), w.control(C::AliasAdd2), w.control(C::AliasAdd3)};
  if (editor == QLatin1String("inclusion"))
    return {w.control(C::ExT1), w.control(C::ExT2)};
  return {w.control(C::SeT1), w.control(C::SeT2)};
}

TEST_F(ListEditors, CreateAppendsAndDeleteRemovesTheSelectedLine) {
  const EditorCase cases[] = {
      {"alias", "AliasBox", "AliasDelete", &Profile::Aliases,
       [](MForm &w) {
         w.controls().get<QComboBox>("AliasAdd1")->setCurrentText("HOSTALIAS");
         w.controls().get<QLineEdit>("AliasAdd2")->setText("T");
         w.controls().get<QLineEdit>("AliasAdd3")->setText("R");
       },
       &MForm::AliasNew_Click, "HOSTALIAS T R"},
      {"inclusion", "ExBox", "ExDelete", &Profile::Excludes,
       [](MForm &w) {
         w.controls().get<QComboBox>("ExT1")->setCurrentText("FILEEXCLUDE");
         w.controls().get<QLineEdit>("ExT2")->setText("*.gif");
       },
       &MForm::ExNew_Click, "FILEEXCLUDE *.gif"},
      {"search engine", "ExBox", "ExDelete", &Profile::Excludes,
       [](MForm &w) {
         w.controls().get<QLineEdit>("SeT1")->setText("P");
         w.controls().get<QLineEdit>("SeT2")->setText("q");
       },
       &MForm::SeTNew_Click, "SEARCHENGINE P q"},
  };
  for (const EditorCase &c : cases) {
    SCOPED_TRACE(c.name);
    Profile &p = window->profile();
    p.*c.list = listOf({"first", "second"});
    // Both boxes are refilled because the inclusion and search engine editors share ExBox and the
    // Excludes list.
    window->AliasBoxUpdate();
    window->ExBoxUpdate();
    auto *box = window->controls().get<QListWidget>(QString::fromLatin1(c.box));
    auto *del = window->controls().get<QPushButton>(QString::fromLatin1(c.deleteButton));
    // With no row selected after a refill, Delete is disabled.
    EXPECT_FALSE(del->isEnabled());

    c.fill(*window);
    (window.get()->*c.create)();
    EXPECT_EQ(used(p.*c.list), (QStringList{"first", "second", c.expected}));
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->item(2)->text(), QString::fromUtf8(c.expected));
    EXPECT_FALSE(del->isEnabled());

    // The input fields are cleared, so Create again (a double click) adds
    // nothing; typed again, the same line is added again. The Delete key
    // deletes the selected line as the button does.
    for (QWidget *input : inputsOf(*window, c.name))
      EXPECT_TRUE(controlText(input).isEmpty()) << input->objectName().toStdString();
    (window.get()->*c.create)();
    EXPECT_EQ(used(p.*c.list), (QStringList{"first", "second", c.expected}));
    c.fill(*window);
    (window.get()->*c.create)();
    EXPECT_EQ(used(p.*c.list), (QStringList{"first", "second", c.expected, c.expected}));
    // Row 3 is the duplicate just added; the Delete key must remove only that line.
    box->setCurrentRow(3);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(used(p.*c.list), (QStringList{"first", "second", c.expected}));

    box->setCurrentRow(0);
    // Selecting a row enables Delete.
    EXPECT_TRUE(del->isEnabled());
    del->click();
    EXPECT_EQ(used(p.*c.list), (QStringList{"second", c.expected}));
    EXPECT_EQ(box->count(), 2);
    // The box is refilled after a delete, leaving nothing selected, so the button is disabled
    // again.
    EXPECT_FALSE(del->isEnabled());

    box->setCurrentRow(1); // the last line
    del->click();
    EXPECT_EQ(used(p.*c.list), (QStringList{"second"}));
    EXPECT_FALSE(del->isEnabled());
  }
}

TEST_F(ListEditors, CreateOnAFullListRefusesWithAMessage) {
  namespace C = PageControls;
  const struct {
    ProfileList Profile::*list;
    void (MForm::*create)();
    // The field that is typed into, checked afterwards to still hold its text.
    QLineEdit *typed; // one input field, typed into
  } cases[] = {{&Profile::Aliases, &MForm::AliasNew_Click, window->control(C::AliasAdd2)},
               {&Profile::Excludes, &MForm::ExNew_Click, window->control(C::ExT2)},
               {&Profile::Excludes, &MForm::SeTNew_Click, window->control(C::SeT1)}};
  for (const auto &c : cases) {
    messages.shown.clear();
    window->profile().*c.list = fullList();
    c.typed->setText(QStringLiteral("x"));
    (window.get()->*c.create)();
    // Compared whole against a fresh full list: the refused line went nowhere.
    EXPECT_TRUE(window->profile().*c.list == fullList());
    EXPECT_EQ(c.typed->text(), QStringLiteral("x")) << "kept for another try";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, ListFullMessage());
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Kestrum"));
  }
}

TEST_F(ListEditors, ReportOrderListsTheClickedCodesUntilRestart) {
  auto *order = window->controls().get<QLineEdit>(QStringLiteral("SortErg"));
  // The i-th RepSort check box, in the order of reportTable().
  const auto box = [&](int i) {
    return window->controls().get<QCheckBox>(QStringLiteral("RepSort"), i);
  };
  window->show();
  for (int i : {9, 10, 0}) // Host Report, Domain Report, General Summary
    box(i)->click();
  // Each click appends that report's letter from reportTable(): index 9 gives 'S', 10 gives 'o'
  // and 0 gives 'x', so "Sox".
  EXPECT_EQ(order->text(), QStringLiteral("Sox"));
  for (int i : {9, 10, 0}) {
    EXPECT_TRUE(box(i)->isChecked());
    // A clicked box stays checked and disabled, so the same report cannot be added to the order
    // twice.
    EXPECT_FALSE(box(i)->isEnabled());
  }
  // The order reaches the profile through the window binding.
  window->ReadWriteWindow(false);
  // ReadWriteWindow(false) copies the window's controls into the profile, which is how the typed
  // order reaches ReportOrder.
  EXPECT_EQ(window->profile().Settings.ReportOrder, QStringLiteral("Sox"));

  // Restart empties the order and makes every box unchecked and clickable again.
  window->controls().get<QPushButton>(QStringLiteral("SortRestart"))->click();
  EXPECT_EQ(order->text(), QString());
  for (int i = 0; i < kReportCount; ++i) {
    EXPECT_FALSE(box(i)->isChecked()) << i;
    EXPECT_TRUE(box(i)->isEnabled()) << i;
  }

  // Every box appends its own report letter.
  QString all;
  // Clicking every box in index order builds the order in table order, so it must equal the codes
  // read from reportTable() one by one.
  for (int i = 0; i < kReportCount; ++i) {
    box(i)->click();
    all += QLatin1Char(reportTable()[size_t(i)].code);
  }
  EXPECT_EQ(order->text(), all);
  // The same order written out, so a change to the table's codes or order shows up here.
  EXPECT_EQ(all, QStringLiteral("xmWDdHh45SoritzEIfskKBbvuJcZPNnp"));
}

TEST_F(ListEditors, LoadingRefillsTheBoxesFromTheProfileLists) {
  window->profile().Aliases = listOf({"FILEALIAS a b", "HOSTALIAS c d"});
  window->profile().Excludes = listOf({"HOSTEXCLUDE x"});
  // The boxes are filled only when asked to refill; setting the profile lists alone does not
  // update them.
  window->AliasBoxUpdate();
  window->ExBoxUpdate();
  EXPECT_EQ(window->controls().get<QListWidget>(QStringLiteral("AliasBox"))->count(), 2);
  EXPECT_EQ(window->controls().get<QListWidget>(QStringLiteral("ExBox"))->item(0)->text(),
            QStringLiteral("HOSTEXCLUDE x"));
}

} // namespace
} // namespace kestrum::testing
