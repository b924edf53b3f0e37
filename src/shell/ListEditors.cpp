/*
 * Edits the profile's alias list and its exclusion list, which also takes search engine lines, for
 * the window. Each Create call turns the typed fields into one line, appends it through
 * AppendListEntry and answers with the refreshed box contents. Delete removes a row the same way.
 * listOf picks the profile list that each call works on.
 */
#include "ListEditors.h"

#include "ReportTable.h"
#include "platform/Messages.h"

namespace kestrum {

ListEditors::ListEditors(Profile &profile, Messages &messages)
    : profile_(profile), messages_(messages) {}

ProfileList &ListEditors::listOf(EditedList list) const {
  // Any value other than Aliases maps to Excludes.
  return list == EditedList::Aliases ? profile_.Aliases : profile_.Excludes;
}

ListBoxContents ListEditors::Contents(EditedList list) const {
  const ProfileList &entries = listOf(list);
  ListBoxContents contents;
  // Only entries below usedListLength are shown, so unused slots at the end of the list never
  // reach the box.
  for (int i = 0; i < usedListLength(entries); ++i)
    contents.lines << entries[size_t(i)].Text;
  return contents;
}

ListBoxContents ListEditors::Append(EditedList list, const QString &line) {
  // A false return is reported to the user as a full list.
  const bool added = AppendListEntry(listOf(list), line);
  if (!added)
    messages_.show(ListFullMessage(), MessageIcon::Exclamation, QStringLiteral("Kestrum"));
  ListBoxContents contents = Contents(list);
  contents.added = added;
  return contents;
}

// Nothing typed makes no entry: Create pressed again after the fields were
// cleared adds neither a copy nor a blank line.
ListBoxContents ListEditors::AliasNew(const AliasTyped &typed) {
  if (typed.keyword.isEmpty() && typed.from.isEmpty() && typed.to.isEmpty())
    return Contents(EditedList::Aliases);
  return Append(EditedList::Aliases, AliasLine(typed.keyword, typed.from, typed.to));
}

ListBoxContents ListEditors::ExNew(const InclusionTyped &typed) {
  if (typed.keyword.isEmpty() && typed.text.isEmpty())
    return Contents(EditedList::Excludes);
  return Append(EditedList::Excludes, InclusionLine(typed.keyword, typed.text));
}

ListBoxContents ListEditors::SeTNew(const SearchEngineTyped &typed) {
  // Search engine lines go into the Excludes list, so they show in the same box as inclusion
  // lines.
  if (typed.pattern.isEmpty() && typed.queryArgument.isEmpty())
    return Contents(EditedList::Excludes);
  return Append(EditedList::Excludes, SearchEngineLine(typed.pattern, typed.queryArgument));
}

std::optional<ListBoxContents> ListEditors::Delete(EditedList list, int selectedRow) {
  // A row of -1 gives no answer and leaves the list untouched.
  if (!DeleteEnabled(selectedRow))
    return std::nullopt;
  DeleteListEntry(listOf(list), selectedRow);
  return Contents(list);
}

QString ListEditors::ReportOrderAfterClick(const QString &order, int report) {
  // Appends the report's one-character code; for example, order "AB" and a report whose code is C
  // give "ABC".
  return order + QLatin1Char(reportTable()[size_t(report)].code);
}

} // namespace kestrum
