#pragma once

#include "ListEditing.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrum {

class Messages;

// The two profile lists the Aliases and Includes/Search pages edit.
enum class EditedList { Aliases, Excludes };

// What a list box shows after it was filled: the used entries of its list,
// none of them selected, so its Delete button is not offered.
struct ListBoxContents {
  QStringList lines;
  bool deleteEnabled = false;
  bool added = false; // Create appended an entry: its input fields are cleared
};

// The texts typed into the creation fields of one editor.
struct AliasTyped {
  QString keyword; // AliasAdd1
  QString from;    // AliasAdd2
  QString to;      // AliasAdd3
};
struct InclusionTyped {
  QString keyword; // ExT1
  QString text;    // ExT2
};
struct SearchEngineTyped {
  QString pattern;       // SeT1
  QString queryArgument; // SeT2
};

// The list editors of the main window without its widgets: Create appends
// the line built from the typed texts to the profile's list, Delete removes
// the selected entry, and each answers what the list box shows afterwards.
// The window reads its fields into the Typed structs, passes the selected
// row (-1 for none) and shows the answer.
class ListEditors {
public:
  ListEditors(Profile &profile, Messages &messages);

  // AliasBoxUpdate / ExBoxUpdate: the box refilled from the profile.
  ListBoxContents Contents(EditedList list) const;

  // AliasBox_Click / ExBox_Click: Delete is offered while a row is selected.
  static bool DeleteEnabled(int selectedRow) { return selectedRow >= 0; }

  // The Create buttons. A full list is left as it is and the user told so
  // (added stays false, so the typed texts stay for another try); with
  // nothing typed nothing is added.
  ListBoxContents AliasNew(const AliasTyped &typed);
  ListBoxContents ExNew(const InclusionTyped &typed);
  ListBoxContents SeTNew(const SearchEngineTyped &typed);

  // AliasDelete / ExDelete. Without a selection nothing changes and the box
  // stays as it is (no answer).
  std::optional<ListBoxContents> Delete(EditedList list, int selectedRow);

  // RepSort(report) clicked: its report letter goes to the end of the order;
  // the box is then locked until Restart Sorting clears the order.
  static QString ReportOrderAfterClick(const QString &order, int report);

private:
  ProfileList &listOf(EditedList list) const;
  ListBoxContents Append(EditedList list, const QString &line);

  Profile &profile_;
  Messages &messages_;
};

} // namespace kestrum
