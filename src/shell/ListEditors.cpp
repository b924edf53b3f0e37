#include "ListEditors.h"

#include "ReportTable.h"
#include "platform/Messages.h"

namespace kestrum {

ListEditors::ListEditors(Profile &profile, Messages &messages)
    : profile_(profile), messages_(messages) {}

ProfileList &ListEditors::listOf(EditedList list) const {
  return list == EditedList::Aliases ? profile_.Aliases : profile_.Excludes;
}

ListBoxContents ListEditors::Contents(EditedList list) const {
  const ProfileList &entries = listOf(list);
  ListBoxContents contents;
  for (int i = 0; i < usedListLength(entries); ++i)
    contents.lines << entries[size_t(i)].Text;
  return contents;
}

ListBoxContents ListEditors::Append(EditedList list, const QString &line) {
  if (!AppendListEntry(listOf(list), line))
    messages_.show(ListFullMessage(), MessageIcon::Exclamation, QStringLiteral("Kestrum"));
  return Contents(list);
}

ListBoxContents ListEditors::AliasNew(const AliasTyped &typed) {
  return Append(EditedList::Aliases, AliasLine(typed.keyword, typed.from, typed.to));
}

ListBoxContents ListEditors::ExNew(const InclusionTyped &typed) {
  return Append(EditedList::Excludes, InclusionLine(typed.keyword, typed.text));
}

ListBoxContents ListEditors::SeTNew(const SearchEngineTyped &typed) {
  return Append(EditedList::Excludes, SearchEngineLine(typed.pattern, typed.queryArgument));
}

std::optional<ListBoxContents> ListEditors::Delete(EditedList list, int selectedRow) {
  if (!DeleteEnabled(selectedRow))
    return std::nullopt;
  DeleteListEntry(listOf(list), selectedRow);
  return Contents(list);
}

QString ListEditors::ReportOrderAfterClick(const QString &order, int report) {
  return order + QLatin1Char(reportTable()[size_t(report)].code);
}

} // namespace kestrum
