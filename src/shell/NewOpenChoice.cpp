/*
 * Keeps the New/Open dialog's decision without widgets: which of the four options is selected, the
 * rows chosen in the template list and the recent-profile list, and the caption of the pick
 * option. SelectOption, SelectTemplate and SelectLastOpened change the selection and report
 * whether the dialog should close; of these, only the pick option can close it, straight after its
 * file dialog. Ok turns the selection into a path in the shared CurrentProfilePath and closes only
 * if that path names an existing file. Cancel and SetDontShow write straight into the globals and
 * settings.
 */
#include "NewOpenChoice.h"

#include "Document.h"
#include "platform/Messages.h"

#include <QDir>
#include <QFileInfo>

namespace kestrum {
namespace {

const QString kPickCaption = QStringLiteral("open existing profile");

// An empty path is refused before QFileInfo is asked about it.
bool isFile(const QString &path) {
  return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

NewOpenChoice::NewOpenChoice(ProgramGlobals &globals, Messages &messages, FileDialogs &dialogs,
                             FileDialogSpec openDialog)
    : g_(globals), messages_(messages), dialogs_(dialogs), openDialog_(std::move(openDialog)),
      pickCaption_(kPickCaption) {
  FillLastOpened();
  QDir folder(TemplateFolder());
  // Only regular files matching *.Kestrum, case-sensitively, sorted by name; a missing folder
  // gives an empty list.
  templates_ = folder.entryList({QStringLiteral("*.Kestrum")}, QDir::Files | QDir::CaseSensitive,
                                QDir::Name);
}

QString NewOpenChoice::TemplateFolder() const {
  // No separator is added here, so ProgramDir must already end with one.
  return g_.ProgramDir + QStringLiteral("Template");
}

QString NewOpenChoice::DefaultTemplate() const {
  return g_.ProgramDir + QStringLiteral("Template/Default.Kestrum");
}

void NewOpenChoice::FillLastOpened() {
  lastOpened_.clear();
  lastOpenedPaths_.clear();
  // Stops at the first entry with an empty path, so entries after a gap are never listed; row i of
  // both lists is RecentFiles[i], which Ok relies on.
  for (const RecentFile &entry : g_.Settings.RecentFiles) {
    if (entry.Path.isEmpty())
      break;
    lastOpened_ << entry.Name;
    lastOpenedPaths_ << entry.Path;
  }
  // The old row is dropped because the list may have shrunk.
  lastRow_ = -1;
}

NewOpenChoice::Outcome NewOpenChoice::SelectOption(int option) {
  // A disabled Last opened option is ignored, and option_ keeps its previous value.
  if (option == LastOpenedOption && !LastOpenedEnabled())
    return Outcome::StayOpen;
  option_ = option;
  switch (option) {
  case TemplateOption:
    // Choosing Template with no row yet selects the first template, so Ok has a file; an empty
    // list leaves the row at -1.
    if (templateRow_ < 0 && !templates_.isEmpty())
      templateRow_ = 0;
    break;
  case LastOpenedOption:
    if (lastRow_ < 0)
      lastRow_ = 0;
    break;
  case PickOption: {
    const QString chosen = dialogs_.Ask(openDialog_, g_.Settings.Options.LastDir);
    if (!chosen.isEmpty()) {
      const QString name = QFileInfo(chosen).fileName();
      DoSetLastDir(g_.Settings, chosen, name);
      g_.CurrentProfilePath = chosen;
      pickCaption_ = QStringLiteral("open \"%1\"").arg(name);
    }
    // A cancelled file dialog or a path that is not a regular file resets the path to the default
    // template and the caption to "open ...", and keeps the dialog open.
    if (!isFile(g_.CurrentProfilePath) || chosen.isEmpty()) {
      messages_.show(QStringLiteral("Please select a file or choose new default profile"),
                     MessageIcon::Information, QStringLiteral("Kestrum"));
      g_.CurrentProfilePath = DefaultTemplate();
      pickCaption_ = QStringLiteral("open ...");
      return Outcome::StayOpen;
    }
    return Outcome::Close; // the picked file is the result, without OK
  }
  default: break;
  }
  return Outcome::StayOpen;
}

NewOpenChoice::Outcome NewOpenChoice::SelectTemplate(int row) {
  if (row >= 0 && row < templates_.size())
    templateRow_ = row;
  return SelectOption(TemplateOption);
}

NewOpenChoice::Outcome NewOpenChoice::SelectLastOpened(int row) {
  if (row >= 0 && row < lastOpened_.size())
    lastRow_ = row;
  return SelectOption(LastOpenedOption);
}

NewOpenChoice::Outcome NewOpenChoice::Ok() {
  switch (option_) {
  case TemplateOption:
    // value() gives an empty string for row -1, so an empty template list yields just the folder
    // plus '/', which the isFile check below rejects.
    g_.CurrentProfilePath = TemplateFolder() + QLatin1Char('/') + templates_.value(templateRow_);
    break;
  case LastOpenedOption: {
    if (lastRow_ < 0 || lastRow_ >= lastOpened_.size()) {
      messages_.show(QStringLiteral("Please select a profile in the list of last opened files."),
                     MessageIcon::Information, QStringLiteral("Kestrum"));
      return Outcome::StayOpen;
    }
    const QString path = g_.Settings.RecentFiles[size_t(lastRow_)].Path;
    if (!isFile(path)) {
      // A recent file that is gone from disk is removed from the list only on Yes; either way the
      // dialog stays open.
      if (messages_.show(VanishedFileQuestion(), MessageIcon::Information,
                         QStringLiteral("Warning"), MessageButtons::YesNo) == MessageAnswer::Yes) {
        RemoveRecentFile(g_.Settings, lastRow_);
        FillLastOpened();
      }
      return Outcome::StayOpen;
    }
    g_.CurrentProfilePath = path;
    break;
  }
  case PickOption: break; // the option's own pick set the path
  default: g_.CurrentProfilePath = DefaultTemplate(); break;
  }
  // Every option that gets this far closes the dialog only on an existing file.
  if (isFile(g_.CurrentProfilePath))
    return Outcome::Close;
  messages_.show(
      QStringLiteral("There happened an error with your selection, please select something else"),
      MessageIcon::Information, QStringLiteral("Error"));
  return Outcome::StayOpen;
}

void NewOpenChoice::Cancel() {
  // Only an empty path is replaced, so a path set earlier survives Cancel.
  if (g_.CurrentProfilePath.isEmpty())
    g_.CurrentProfilePath = DefaultTemplate();
}

void NewOpenChoice::SetDontShow(bool checked) {
  // The box reads "do not show", so checked stores false in the startup option.
  g_.Settings.Options.ShowNewOpenAtStartup = checked ? kFalse16 : kTrue16;
}

} // namespace kestrum
