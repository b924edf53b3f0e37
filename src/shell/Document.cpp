#include "Document.h"

#include "RecentFiles.h"
#include "platform/Messages.h"
#include "profile/ConfigImport.h"
#include "profile/ProfileFile.h"

#include <QFileInfo>

namespace kestrum {
namespace {

const QString kTitle = QStringLiteral("Kestrum");

QString NotAWholeProfile(const QString &path) {
  return QStringLiteral("%1 is not a whole profile file: it is damaged or cut short.").arg(path);
}

// reason: said below the text when the file was not to blame (the keyring).
void reportSaveFailure(Messages &messages, const QString &reason = {}) {
  messages.show(QStringLiteral("Could not save file") +
                    (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason),
                MessageIcon::Exclamation, QStringLiteral("Error"));
}

} // namespace

QString VanishedFileQuestion() {
  return QStringLiteral("This file does not seem to exist or is located on a drive/network that "
                        "is not available. Do you want to remove it from the recently used "
                        "files?");
}

Document::Document(ProgramGlobals &globals, DocumentView &view, Messages &messages,
                   FileDialogs &dialogs, PasswordKeyring *keyring)
    : g_(globals), view_(view), messages_(messages), dialogs_(dialogs), passwords_(keyring) {
  const QString filter = QStringLiteral("Kestrum Files (*.Kestrum);;All Files (*)");
  openDialog_ = {QStringLiteral("Open Kestrum Files"), filter, QStringLiteral("Kestrum"), false};
  saveDialog_ = {QStringLiteral("Save Kestrum Files"), filter, QStringLiteral("Kestrum"), true};
  importDialog_ = {QStringLiteral("Import analog.cfg"),
                   QStringLiteral("Analog configuration (*.cfg);;All Files (*)"), QString(), false};
}

// ---- Change check and save prompt ----------------------------------------------

bool Document::CheckForChange() {
  view_.ReadWriteWindow(profile_, false);
  bool failed = false;
  const bool changed = DiffersFromSaved(profile_, &failed);
  if (failed) {
    messages_.show(QStringLiteral("Could not check for changes"), MessageIcon::Critical,
                   QStringLiteral("Internal Error"));
    return false;
  }
  return changed;
}

// shown: the profile as the window holds it. Its file form (the password
// left out when the keyring keeps it) is compared with the saved copy's, and
// the keyring choice with the saved one. failed: a profile could not be
// encoded (the answer is then false).
bool Document::DiffersFromSaved(const Profile &shown, bool *failed) {
  bool keep = false;
  view_.ReadWriteKeyringChoice(keep, false);
  QString currentError, savedError;
  const QByteArray current = encodeProfile(PasswordKeeping::FileForm(shown, keep), &currentError);
  const QByteArray saved = encodeProfile(savedProfile_, &savedError);
  if (!currentError.isEmpty() || !savedError.isEmpty()) {
    if (failed)
      *failed = true;
    return false;
  }
  return current != saved || passwords_.Changed(shown, keep);
}

bool Document::IsModified() {
  Profile shown = profile_;
  view_.ReadWriteWindow(shown, false);
  return DiffersFromSaved(shown, nullptr);
}

bool Document::DoSaveChange() {
  if (!isTrue(g_.Settings.Options.AskToSave))
    return false;
  if (!CheckForChange())
    return false;
  switch (messages_.show(QStringLiteral("Data Changed - Do you want to save?"),
                         MessageIcon::Question, kTitle, MessageButtons::YesNoCancel)) {
  case MessageAnswer::Cancel: return true;
  case MessageAnswer::Yes:
    // Only a completed save lets the operation go on: a cancelled Save As
    // or a failed save stops it, so the edits are not dropped.
    return Save() != SaveOutcome::Saved;
  default: return false;
  }
}

// ---- File menu ------------------------------------------------------------------

void Document::mnuFileNew_Click() {
  if (DoSaveChange())
    return;
  // The dialog leaves its choice in CurrentProfilePath. The current path is
  // put back before the load, so a choice that cannot be read leaves the
  // profile, its path and Save as they were.
  const QString current = g_.CurrentProfilePath;
  view_.ShowNewOpen();
  const QString chosen = g_.CurrentProfilePath;
  g_.CurrentProfilePath = current;
  // After a cancelled dialog this reloads the current profile from its
  // file: edits that were not saved are dropped.
  Load(chosen);
}

void Document::mnuFileOpen_Click() {
  if (DoSaveChange())
    return;
  const QString chosen = dialogs_.Ask(openDialog_, g_.Settings.Options.LastDir);
  if (chosen.isEmpty())
    return;
  DoSetLastDir(g_.Settings, chosen, QFileInfo(chosen).fileName());
  Load(chosen);
}

// Problems beyond this many are counted, not listed, in the summary box.
constexpr int kListedImportProblems = 15;

void Document::mnuFileImport_Click() {
  if (DoSaveChange())
    return;
  const QString chosen = dialogs_.Ask(importDialog_, g_.Settings.Options.LastDir);
  if (chosen.isEmpty())
    return;
  DoSetLastDir(g_.Settings, chosen, QFileInfo(chosen).fileName());
  const QString templatePath = g_.ProgramDir + QStringLiteral("Template/Default.Kestrum");
  Profile templateProfile;
  bool complete = false;
  if (Result r = ReadProfileFile(templatePath, templateProfile, &complete); !r.ok()) {
    ReportOpenFailure(templatePath, r.error);
    return;
  }
  if (!complete) {
    ReportOpenFailure(templatePath, NotAWholeProfile(templatePath));
    return;
  }
  Profile imported;
  ImportSummary summary;
  if (Result r = ImportAnalogConfig(chosen, templateProfile, imported, summary); !r.ok()) {
    messages_.show(QStringLiteral("Could not import file\n\n") + r.error, MessageIcon::Exclamation,
                   QStringLiteral("Error"));
    return;
  }
  // As after New: the profile has the template's path, so Save asks for a
  // name; compared with the template, the import is an unsaved change.
  g_.CurrentProfilePath = templatePath;
  profile_ = std::move(imported);
  savedProfile_ = templateProfile;
  passwords_.Reset();
  view_.ReadWriteWindow(profile_, true);
  bool keep = false;
  view_.ReadWriteKeyringChoice(keep, true);
  view_.ProfileLoaded();
  // The template's path is no file of this profile: the title says it has
  // none yet.
  view_.SetTitle(QStringLiteral("Kestrum - %1 (unsaved)").arg(profile_.Settings.ProfileName));
  view_.SetModified(IsModified());

  QStringList lines = ImportSummaryLines(summary);
  const int problems = int(summary.problems.size());
  if (problems > kListedImportProblems) {
    lines = lines.mid(0, lines.size() - problems + kListedImportProblems);
    lines.append(QStringLiteral("... and %1 more problems").arg(problems - kListedImportProblems));
  }
  messages_.show(QStringLiteral("Imported %1\n\n").arg(QFileInfo(chosen).fileName()) +
                     lines.join(QLatin1Char('\n')),
                 MessageIcon::Information, kTitle);
}

QString Document::ProfileFile() const {
  if (g_.CurrentProfilePath.isEmpty() || IsTemplate(g_.CurrentProfilePath))
    return {};
  return QFileInfo(g_.CurrentProfilePath).absoluteFilePath();
}

bool Document::IsTemplate(const QString &path) const {
  return path == g_.ProgramDir + QStringLiteral("Template/Default.Kestrum") ||
         path.contains(QStringLiteral("/Template"));
}

// Templates are never overwritten in place: saving one asks for a new file.
// So does a profile that has no file yet.
Document::SaveOutcome Document::Save() {
  if (g_.CurrentProfilePath.isEmpty() || IsTemplate(g_.CurrentProfilePath))
    return SaveAs();
  if (SaveData().ok()) {
    ReportSaved();
    return SaveOutcome::Saved;
  }
  reportSaveFailure(messages_, saveFailure_);
  return SaveOutcome::Failed;
}

Document::SaveOutcome Document::SaveAs() {
  const QString chosen = dialogs_.Ask(saveDialog_, g_.Settings.Options.LastDir);
  if (chosen.isEmpty())
    return SaveOutcome::Cancelled;
  DoSetLastDir(g_.Settings, chosen, QFileInfo(chosen).fileName());
  const QString previous = g_.CurrentProfilePath;
  g_.CurrentProfilePath = chosen;
  if (SaveData().ok()) {
    ReportSaved();
    return SaveOutcome::Saved;
  }
  // Nothing was saved under the new name: keep editing the old file.
  g_.CurrentProfilePath = previous;
  reportSaveFailure(messages_, saveFailure_);
  return SaveOutcome::Failed;
}

void Document::ReportSaved() {
  view_.ShowStatus(QStringLiteral("Saved %1").arg(QFileInfo(g_.CurrentProfilePath).fileName()));
}

void Document::mnuFileSave_Click() {
  Save();
}

void Document::mnuFileSaveAs_Click() {
  SaveAs();
}

void Document::mnuFileQuick_Click(int index) {
  if (index < 0 || index >= kRecentFileCount)
    return;
  const QString path = g_.Settings.RecentFiles[size_t(index)].Path;
  if (!QFileInfo(path).isFile()) {
    if (messages_.show(VanishedFileQuestion(), MessageIcon::Information, QStringLiteral("Warning"),
                       MessageButtons::YesNo) == MessageAnswer::Yes) {
      RemoveRecentFile(g_.Settings, index);
      view_.UpdateShortCutMenu();
    }
    return;
  }
  if (DoSaveChange())
    return;
  DoSetLastDir(g_.Settings, path, QFileInfo(path).fileName());
  Load(path);
}

bool Document::mnuFileExit_Click() {
  if (DoSaveChange())
    return false;
  if (!WriteSettingsFile(g_.SettingsFile, g_.Settings).ok()) {
    reportSaveFailure(messages_);
    // Staying open keeps the recent files and options for another try once
    // the folder is writable again; a second Exit that fails the same way
    // ends the program all the same, so a lasting failure never traps it.
    const bool failedBefore = settingsWriteFailed_;
    settingsWriteFailed_ = true;
    return failedBefore;
  }
  return true;
}

// ---- Load and save ------------------------------------------------------------

bool Document::Load(const QString &path) {
  const QString previous = g_.CurrentProfilePath;
  g_.CurrentProfilePath = path;
  const Result opened = OpenData();
  if (opened.ok()) {
    view_.ProfileLoaded();
    return true;
  }
  g_.CurrentProfilePath = previous;
  ReportOpenFailure(path, opened.error);
  return false;
}

void Document::ReportOpenFailure(const QString &path, const QString &reason) {
  messages_.show(
      QStringLiteral("Could not open file\n\n%1\n%2").arg(QFileInfo(path).fileName(), reason),
      MessageIcon::Exclamation, QStringLiteral("Error"));
}

Result Document::OpenData() {
  Profile read;
  bool complete = false;
  const QString &path = g_.CurrentProfilePath;
  if (Result r = ReadProfileFile(path, read, &complete); !r.ok())
    return r;
  if (!QFileInfo::exists(path))
    return Result::failure(QStringLiteral("%1 does not exist.").arg(path));
  // A file that ends inside the record is damaged: loading it would leave
  // a half-read profile under the file's name.
  if (!complete)
    return Result::failure(NotAWholeProfile(path));
  profile_ = std::move(read);
  bool keep = passwords_.Loaded(profile_);
  view_.ReadWriteWindow(profile_, true);
  view_.ReadWriteKeyringChoice(keep, true);
  UpdateRecentFiles();
  savedProfile_ = PasswordKeeping::FileForm(profile_, keep);
  view_.SetModified(false);
  return Result::success();
}

Result Document::SaveData() {
  saveFailure_.clear();
  view_.ReadWriteWindow(profile_, false);
  bool keep = false;
  view_.ReadWriteKeyringChoice(keep, false);
  if (Result stored = passwords_.BeforeWrite(profile_, keep); !stored.ok()) {
    saveFailure_ = stored.error;
    return stored;
  }
  const Profile file = PasswordKeeping::FileForm(profile_, keep);
  const Result written = WriteProfileFile(g_.CurrentProfilePath, file);
  if (!written.ok())
    return written;
  passwords_.AfterWrite(profile_, keep);
  UpdateRecentFiles();
  savedProfile_ = file;
  view_.SetModified(false);
  return written;
}

void Document::UpdateRecentFiles() {
  RecordRecentFile(g_.Settings, profile_.Settings.ProfileName, g_.CurrentProfilePath);
  view_.SetTitle(ProfileWindowTitle(profile_.Settings.ProfileName, g_.CurrentProfilePath));
  view_.UpdateShortCutMenu();
}

} // namespace kestrum
