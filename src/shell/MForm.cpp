#include "MForm.h"

#include "AnalyserMessagesWindow.h"
#include "BrowseField.h"
#include "ControlValues.h"
#include "DeleteUnresolvedWindow.h"
#include "DesktopActions.h"
#include "EditingKeys.h"
#include "Globals.h"
#include "HistoryMenuEntry.h"
#include "InformationWindow.h"
#include "ListEditing.h"
#include "MainWindowTables.h"
#include "PageBuilder.h"
#include "PageTable.h"
#include "PastRunsWindow.h"
#include "QtMessages.h"
#include "ReadablePalette.h"
#include "RecentFiles.h"
#include "ReportTable.h"
#include "RunDialog.h"
#include "ScheduleDialog.h"
#include "ShellWindows.h"
#include "TabStrip.h"
#include "TellurixHost.h"
#include "ToolbarImages.h"
#include "WindowBars.h"
#include "WindowBinding.h"
#include "WindowProgramStart.h"
#include "frmDownload.h"
#include "profile/ProfileFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

static void initShellResources() {
  Q_INIT_RESOURCE(kestrum_shell);
}

namespace kestrum {
namespace {

// The maker's web pages opened from the Help menu.
const QString kMakerHome = QStringLiteral("https://www.brannock.example/");
const QString kProductPage = QStringLiteral("https://www.brannock.example/kestrum/");

// Runs an action when the Delete key is pressed in the watched widget.
class DeleteKey : public QObject {
public:
  DeleteKey(QWidget *watched, std::function<void()> action)
      : QObject(watched), action_(std::move(action)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != QEvent::KeyPress ||
        !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Delete))
      return false;
    action_();
    return true;
  }

private:
  std::function<void()> action_;
};

} // namespace

MForm::MForm(MFormServices services, QWidget *parent) : QMainWindow(parent) {
  initShellResources();
  if (!services.messages)
    ownMessages_ = std::make_unique<QtMessages>(this);
  if (!services.fileDialogs)
    ownFileDialogs_ = std::make_unique<QtFileDialogs>(this, services.messages ? services.messages
                                                                              : ownMessages_.get());
  if (!services.desktop)
    ownDesktop_ = std::make_unique<QtDesktopActions>();
  messages_ = services.messages ? services.messages : ownMessages_.get();
  fileDialogs_ = services.fileDialogs ? services.fileDialogs : ownFileDialogs_.get();
  desktop_ = services.desktop ? services.desktop : ownDesktop_.get();
  if (!services.windows)
    ownWindows_ = std::make_unique<QtShellWindows>(this, globals(), *messages_, *fileDialogs_);
  windows_ = services.windows ? services.windows : ownWindows_.get();
  if (!services.keyring)
    ownKeyring_ = std::make_unique<SecretServiceKeyring>();
  document_ = std::make_unique<Document>(globals(), static_cast<DocumentView &>(*this), *messages_,
                                         *fileDialogs_,
                                         services.keyring ? services.keyring : ownKeyring_.get());

  // Disabled texts of every window stay readable (the style's own grey is
  // often too faint against its background). This window was made before
  // the change: it takes the application's palette again, unchanged by it.
  QApplication::setPalette(WithReadableDisabledText(QApplication::palette()));
  setPalette(QPalette());
  setWindowTitle(QStringLiteral("Brannock Kestrum"));
  images_ = ToolbarImageList();
  BuildMenus();
  BuildToolbar();
  BuildStatusBar();
  listEditors_ = std::make_unique<ListEditors>(document_->profile(), *messages_);
  BuildPages();
  BuildPaging();
  if (services.hostTellurix)
    HostTellurix();
  BuildRunPipeline(services);
  RunStateChanged(false);
  // On a small screen the window takes the screen's room, not more: the
  // pages' hints then wrap instead of running past the screen's edge.
  const QRect room = screen()->availableGeometry();
  resize(std::min(1000, room.width()), std::min(720, room.height()));
}

MForm::~MForm() {
  qApp->removeEventFilter(this);
}

// ---- Frame -------------------------------------------------------------------

void MForm::BuildMenus() {
  menuEntries_ = BuildMenuBar(menuBar());
  for (int i = 0; i < kQuickMenuCount; ++i)
    menuEntry(MenuEntries::mnuFileQuick, i)->setVisible(false);
  // Text boxes claim the menu's keys for themselves; the filter below gives
  // back to the menu all but their editing keys.
  qApp->installEventFilter(this);

  BindMenus();
}

void MForm::BindMenus() {
  QAction *offline = menuEntry(MenuEntries::mnuFileOffline);
  offline->setCheckable(true);
  // Triggering flips the check mark first, so the new mark is the new mode.
  connect(offline, &QAction::triggered, this, [this](bool checked) { SetMode(checked); });
  using namespace MenuEntries;
  const auto bind = [this](MenuName name, auto handler) {
    connect(menuEntry(name), &QAction::triggered, this, handler);
  };
  Document *doc = document_.get();
  bind(mnuFileNew, [doc] { doc->mnuFileNew_Click(); });
  bind(mnuFileOpen, [doc] { doc->mnuFileOpen_Click(); });
  bind(mnuFileImport, [doc] { doc->mnuFileImport_Click(); });
  bind(mnuFileSave, [doc] { doc->mnuFileSave_Click(); });
  bind(mnuFileSaveAs, [doc] { doc->mnuFileSaveAs_Click(); });
  for (int i = 0; i < kQuickMenuCount; ++i)
    connect(menuEntry(MenuEntries::mnuFileQuick, i), &QAction::triggered, this,
            [doc, i] { doc->mnuFileQuick_Click(i); });
  bind(mnuFileExit, [this] { mnuFileExit_Click(); });
  bind(mnuToolsDeleteURL, [this] { mnuToolsDeleteURL_Click(); });
  bind(mnuToolsAnalogMessages, [this] { mnuToolsAnalogMessages_Click(); });
  bind(mnuToolsPastRuns, [this] { mnuToolsPastRuns_Click(); });
  bind(mnuRunSchedule, [this] { mnuRunSchedule_Click(); });
  bind(mnuRunAnalog, [this] { mnuRunAnalog_Click(); });
  bind(mnuRunResult, [this] { mnuRunResult_Click(); });
  bind(mnuRunShow, [this] { mnuRunShow_Click(); });
  bind(mnuRunCreate, [this] { mnuRunCreate_Click(); });
  bind(mnuRunCreateShow, [this] { mnuRunCreateShow_Click(); });
  bind(mnuRunCreateRun, [this] { mnuRunCreateRun_Click(); });
  bind(mnuRunSettings, [this] { mnuRunSettings_Click(); });
  bind(mnuRunStop, [this] { pipeline_->mnuRunStop_Click(); });
  new HistoryMenuEntry(
      menuEntry(mnuRunKeepHistory), [] { return globals().CurrentProfilePath; },
      [] { return globals().ProgramDir; }, *messages_, this);
  bind(mnuToolsOptions, [this] { windows_->Options(); });
  bind(mnuHelpTips, [this] { windows_->TipsAndTricks(); });
  bind(mnuHelpTOD, [this] { windows_->TipOfDay(false); });
  bind(mnuHelpAnalogHelp, [this] { mnuHelpAnalogHelp_Click(); });
  bind(mnuHelpBrannock, [this] { mnuHelpBrannock_Click(); });
  bind(mnuHelpProduct, [this] { mnuHelpProduct_Click(); });
  bind(mnuHelpAbout, [this] { windows_->About(); });
}

// Paging keys work from anywhere in the window, like the menu's keys.
void MForm::BuildPaging() {
  const auto addKeys = [this](QList<QKeySequence> keys, void (MForm::*handler)()) {
    auto *action = new QAction(this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, handler);
    addAction(action);
    pagingKeys_ << action;
  };
  addKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
          &MForm::PageForward);
  addKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
           QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
          &MForm::PageBack);
}

void MForm::PageForward() {
  mainTab_->setCurrentIndex((mainTab_->currentIndex() + 1) % mainTab_->count());
}

void MForm::PageBack() {
  mainTab_->setCurrentIndex((mainTab_->currentIndex() + mainTab_->count() - 1) % mainTab_->count());
}

// The menu's shortcut keys run their entries wherever the focus is in this
// window, except that a text field keeps its own editing keys: Ctrl+A there
// selects the text, and runs the analyser everywhere else. Keys and clicks
// also have the title's modified mark compared afterwards.
bool MForm::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::MouseButtonRelease:
  case QEvent::Wheel:
  case QEvent::Drop:
  case QEvent::InputMethod:
    // Any of these may have edited a control (also in a combo box's popup):
    // the mark is compared once the event has done its work.
    if (!markCheckPending_) {
      markCheckPending_ = true;
      QTimer::singleShot(0, this, &MForm::UpdateModifiedMark);
    }
    return false;
  case QEvent::ShortcutOverride: break;
  default: return false;
  }
  auto *widget = qobject_cast<QWidget *>(watched);
  if (!widget || widget->window() != this)
    return false;
  const auto *key = static_cast<const QKeyEvent *>(event);
  if (IsTextEditingKey(widget, *key))
    return false; // the field claims the key as it would anywhere
  const QKeySequence pressed(key->keyCombination());
  for (const QAction *entry : std::as_const(menuEntries_))
    if (!entry->shortcut().isEmpty() && entry->shortcut() == pressed)
      return true; // not accepted: the shortcut goes to the menu
  for (const QAction *keys : std::as_const(pagingKeys_))
    if (keys->shortcuts().contains(pressed))
      return true;
  return false;
}

QAction *MForm::menuEntry(MenuName entry, int index) const {
  return menuEntries_.value(MenuEntryKey(QString::fromLatin1(entry.name), index));
}

void MForm::BuildToolbar() {
  toolB_ = addToolBar(QStringLiteral("ToolB"));
  toolB_->setObjectName(QStringLiteral("ToolB"));
  toolB_->setMovable(false);
  toolB_->setIconSize(QSize(24, 24));
  toolButtons_ = BuildToolButtons(toolB_, images_);
  for (const ToolButtonDef &def : toolbarTable())
    connect(toolButton(ToolButtonKey{def.key}), &QAction::triggered, this,
            [this, &def] { ToolB_ButtonClick(ToolButtonKey{def.key}); });
}

void MForm::ToolB_ButtonClick(ToolButtonKey key) {
  for (const ToolButtonDef &def : toolbarTable())
    if (std::strcmp(def.key, key.key) == 0)
      menuEntry(MenuName{def.menuEntry})->trigger();
}

void MForm::BuildStatusBar() {
  QStatusBar *bar = statusBar();
  bar->setObjectName(QStringLiteral("MBar"));
  panels_ = BuildStatusPanels(bar);
  datePanel_ = new QLabel;
  timePanel_ = new QLabel;
  for (QLabel *panel : {datePanel_, timePanel_}) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addPermanentWidget(panel);
  }
  UpdateClock();
  auto *clock = new QTimer(this);
  connect(clock, &QTimer::timeout, this, &MForm::UpdateClock);
  clock->start(1000);
}

void MForm::UpdateClock() {
  const QDateTime now = QDateTime::currentDateTime();
  datePanel_->setText(QLocale().toString(now.date(), QLocale::ShortFormat));
  timePanel_->setText(QLocale().toString(now.time(), QLocale::ShortFormat));
}

QString MForm::panelText(const QString &key) const {
  const QLabel *panel = panels_.value(key);
  return panel ? panel->text() : QString();
}

void MForm::SetPanelText(const QString &key, const QString &text) {
  if (QLabel *panel = panels_.value(key))
    panel->setText(text);
}

void MForm::BuildPages() {
  auto *central = new QWidget;
  auto *layout = new QVBoxLayout(central);
  mainTab_ = new TabStrip;
  mainTab_->setObjectName(QStringLiteral("MainTab"));
  pages_ = new QStackedWidget;
  layout->addWidget(mainTab_);
  // At large fonts a page may need more room than the screen has: it then
  // scrolls instead of pushing the window past the screen's edges.
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(pages_);
  layout->addWidget(scroll, 1);
  for (const PageDef &page : pageTable())
    mainTab_->addTab(QString::fromUtf8(page.caption), QString::fromUtf8(page.tooltip));
  // Empty pages; each is built when it is first shown or one of its
  // controls is looked up.
  for (int index = 0; index < int(pageTable().size()); ++index) {
    auto *container = new QWidget;
    container->setObjectName(QStringLiteral("MCont(%1)").arg(index));
    controls_.add(PageControls::MCont, index, container);
    pages_->addWidget(container);
  }
  pageBuilt_.assign(pageTable().size(), false);
  controls_.setBuilder([this](const QString &name, int index) {
    if (const int page = PageHolding(name, index); page >= 0)
      EnsurePageBuilt(page);
  });
  setCentralWidget(central);
  connect(mainTab_, &TabStrip::currentChanged, this, &MForm::MainTab_Click);
  EnsurePageBuilt(0);
  pages_->setCurrentIndex(0);
}

void MForm::EnsurePageBuilt(int index) {
  if (pageBuilt_[size_t(index)])
    return;
  pageBuilt_[size_t(index)] = true;
  // Wiring looks only at what is built: no other page is built on the way.
  ControlRegistry::BuiltOnly builtOnly(controls_);
  QWidget *page = MCont(index);
  // Tab goes from the tab strip into the page in front, row by row.
  QWidget *previous = mainTab_->tabButton(mainTab_->count() - 1);
  for (QWidget *control :
       BuildPage(pageTable()[size_t(index)], page, controls_, FirstLabelOfPage(index))) {
    setTabOrder(previous, control);
    previous = control;
  }
  // Until now the profile held these fields alone: the page shows them.
  for (const FieldInfo &field : profileFields())
    if (QWidget *control = builtControlFor(controls_, field);
        control && page->isAncestorOf(control))
      TransferField(control, field, document_->profile().Settings, true);
  ConnectPageControls(page);
}

QWidget *MForm::MCont(int index) const {
  return control(PageControls::MCont, index);
}
QWidget *MForm::FrontPage() const {
  return pages_->currentWidget();
}

void MForm::MainTab_Click() {
  EnsurePageBuilt(mainTab_->currentIndex());
  pages_->setCurrentWidget(MCont(mainTab_->currentIndex()));
}

void MForm::SetMode(bool offline) {
  menuEntry(MenuEntries::mnuFileOffline)->setChecked(offline);
  SetPanelText(QStringLiteral("Mode"),
               offline ? QStringLiteral("offline") : QStringLiteral("online"));
  globals().Settings.Options.OfflineMode = offline ? kTrue16 : kFalse16;
  toolButton(ToolButtons::ConSet)
      ->setIcon(images_.value(offline ? QStringLiteral("ConNo") : QStringLiteral("ConYes")));
}

void MForm::UpdateShortCutMenu() {
  const auto &recent = globals().Settings.RecentFiles;
  for (int i = 0; i < kQuickMenuCount; ++i) {
    QAction *entry = menuEntry(MenuEntries::mnuFileQuick, i);
    const bool used = !recent[i].Path.isEmpty();
    if (used) {
      entry->setText(RecentMenuCaption(i, recent[i]));
      entry->setToolTip(recent[i].Path);
    }
    entry->setVisible(used);
  }
}

void MForm::UpdateModifiedMark() {
  markCheckPending_ = false;
  // Before the first profile the title has no place for the mark.
  if (windowTitle().endsWith(QStringLiteral("[*]")))
    setWindowModified(document_->IsModified());
}

void MForm::ShowStatus(const QString &text) {
  SetPanelText(QStringLiteral("Main"), text);
}

void MForm::HostTellurix() {
  tellurix_ = new TellurixHost(this);
  PropertyBag bag = TellurixHost::FormPropertyBag();
  QString error;
  if (!tellurix_->Create(bag, &error))
    qWarning("Kestrum: the Tellurix control is not available (%s); runs cannot be watched.",
             qUtf8Printable(error));
}

// ---- Runs --------------------------------------------------------------------

void MForm::BuildRunPipeline(const MFormServices &services) {
  if (!services.programs)
    ownPrograms_ = std::make_unique<WindowProgramStart>();
  RunServices run;
  run.front = this;
  run.messages = messages_;
  run.programs = services.programs ? services.programs : ownPrograms_.get();
  run.clock = services.clock;
  run.tellurix = tellurix_ ? tellurix_->control() : nullptr;
  run.download = services.download ? services.download : &windowDownload_;
  pipeline_ = std::make_unique<RunPipeline>(document_->profile(), run);
  if (tellurix_)
    connect(tellurix_, &TellurixHost::CheckedAppEnd, this, &MForm::Tellurix_CheckedAppEnd);
}

// The download step of a run: frmDownload, modal, until the exchange ends.
DownloadResult MForm::WindowLogDownload::Download(Profile &profile) {
  return ShowDownloadWindow(profile.Settings, globals().ProgramDir, window_);
}

RunInputs MForm::Inputs() const {
  const ProgramGlobals &g = globals();
  RunInputs inputs;
  inputs.ProgramDir = g.ProgramDir;
  inputs.OfflineMode = g.Settings.Options.OfflineMode != 0;
  inputs.NoFinishAnnounce = g.Settings.Options.NoFinishAnnounce != 0;
  inputs.TimeSpecs = g.TimeSpecs;
  inputs.ProfileName = g.CurrentProfilePath;
  return inputs;
}

bool MForm::OpenWithShell(const QString &file) {
  return desktop_->OpenWithShell(file);
}

// While a run goes on, only Stop is offered.
void MForm::RunStateChanged(bool running) {
  using namespace MenuEntries;
  for (MenuName entry : {mnuRunAnalog, mnuRunResult, mnuRunCreate, mnuRunCreateRun, mnuRunSettings,
                         mnuRunKeepHistory}) // the run writes the history's ledger
    menuEntry(entry)->setEnabled(!running);
  menuEntry(mnuRunStop)->setEnabled(running);
  // A button is offered exactly when the entry it runs is.
  for (const ToolButtonDef &def : toolbarTable())
    toolButton(ToolButtonKey{def.key})->setEnabled(menuEntry(MenuName{def.menuEntry})->isEnabled());
}

void MForm::mnuRunAnalog_Click() {
  pipeline_->mnuRunAnalog_Click();
}
void MForm::mnuRunResult_Click() {
  pipeline_->mnuRunResult_Click();
}
void MForm::mnuRunShow_Click() {
  pipeline_->mnuRunShow_Click();
}
void MForm::mnuRunCreate_Click() {
  pipeline_->mnuRunCreate_Click();
}
void MForm::mnuRunCreateRun_Click() {
  pipeline_->mnuRunCreateRun_Click();
}
void MForm::Tellurix_CheckedAppEnd() {
  pipeline_->Tellurix_CheckedAppEnd();
}

// "Notepad" on analog.cfg, neither written nor checked first.
void MForm::mnuRunCreateShow_Click() {
  desktop_->StartEditor(globals().ProgramDir + QStringLiteral("analog.cfg"));
}

// The run dialog is modal to the window but does not block the caller: it
// is created fresh, runs the pipeline from its "Run Analog" button and goes
// away when closed.
void MForm::mnuRunSettings_Click() {
  if (auto *open = findChild<RunDialog *>(QStringLiteral("frmSett")); open && open->isVisible()) {
    open->raise();
    return;
  }
  auto *frmSett = new RunDialog(
      document_->profile(), globals().TimeSpecs,
      [this](bool showResult) {
        if (showResult)
          pipeline_->ShowResultAfterRun = true;
        mnuRunAnalog_Click();
      },
      *messages_, this);
  connect(frmSett, &RunDialog::PeriodChosen, this,
          [this](const QString &period) { SetPanelText(QStringLiteral("Period"), period); });
  frmSett->setAttribute(Qt::WA_DeleteOnClose);
  frmSett->open();
}

// ---- Profile binding ---------------------------------------------------------

void MForm::ReadWriteWindow(bool toWindow) {
  ReadWriteWindow(document_->profile(), toWindow);
}

void MForm::ReadWriteWindow(Profile &profile, bool toWindow) {
  kestrum::ReadWriteWindow(controls_, profile, toWindow);
}

void MForm::ProfileLoaded() {
  AliasBoxUpdate();
  ExBoxUpdate();
}

// Until its page is built the choice is kept here, so a load or a save
// builds no page.
void MForm::ReadWriteKeyringChoice(bool &keep, bool toWindow) {
  auto *box = qobject_cast<QCheckBox *>(
      controls_.findBuilt(QString::fromLatin1(PageControls::KeepPasswordInKeyring.name)));
  if (!box) {
    if (toWindow)
      keepPasswordInKeyring_ = keep && document_->KeyringUnavailable().isEmpty();
    else
      keep = keepPasswordInKeyring_;
    return;
  }
  if (toWindow)
    box->setChecked(keep && box->isEnabled());
  else
    keep = box->isEnabled() && box->isChecked();
}

// Without a keyring the box cannot be ticked and its hint says why.
void MForm::ShowKeyringAvailability() {
  const QString why = document_->KeyringUnavailable();
  control(PageControls::KeepPasswordInKeyring)->setEnabled(why.isEmpty());
  if (!why.isEmpty())
    control(PageControls::KeyringHint)->setText(PasswordKeeping::UnavailableHint(why));
}

void MForm::ShowNewOpen() {
  windows_->NewOpen(document_->OpenDialog());
}

void MForm::InitWindow() {
  // The mode switch takes any non-zero stored value as offline.
  SetMode(globals().Settings.Options.OfflineMode != 0);
  ReadWriteWindow(true);
}

// ---- Page controls -----------------------------------------------------------

namespace Ctl = PageControls;

// Connects the controls that page holds (called once, right after it was
// built, while lookups see only built pages).
void MForm::ConnectPageControls(QWidget *page) {
  const auto here = [page](QWidget *control) { return control && page->isAncestorOf(control); };
  const auto onClick = [&](ControlName<QPushButton> button, void (MForm::*handler)()) {
    if (QPushButton *b = control(button); here(b))
      connect(b, &QPushButton::clicked, this, handler);
  };
  onClick(Ctl::AliasNew, &MForm::AliasNew_Click);
  onClick(Ctl::AliasDelete, &MForm::AliasDelete_Click);
  onClick(Ctl::ExNew, &MForm::ExNew_Click);
  onClick(Ctl::SeTNew, &MForm::SeTNew_Click);
  onClick(Ctl::ExDelete, &MForm::ExDelete_Click);
  onClick(Ctl::SortRestart, &MForm::SortRestart_Click);
  onClick(Ctl::ButShowHirarchical, &MForm::ButShowHirarchical_Click);
  onClick(Ctl::ButUseQuickDNS, &MForm::ButUseQuickDNS_Click);
  onClick(Ctl::ShowInfo, &MForm::ShowInfo_Click);
  onClick(Ctl::DoShow, &MForm::DoShow_Click);
  ConnectFrameSwitches(here);
  ConnectListEditors(here);
  ConnectBrowseButtons(here);
  if (QCheckBox *keep = control(Ctl::KeepPasswordInKeyring); here(keep)) {
    ShowKeyringAvailability();
    keep->setChecked(keepPasswordInKeyring_ && keep->isEnabled());
  }
}

void MForm::ConnectBrowseButtons(const std::function<bool(QWidget *)> &here) {
  for (const PageDef &def : pageTable())
    forEachRow(def, [&](const PageRow &row) {
      QToolButton *button = row.browse == Browse::None ? nullptr : control(Ctl::Browse, row.index);
      if (!here(button))
        return;
      auto *field = qobject_cast<QLineEdit *>(
          controls_.findBuilt(QString::fromLatin1(row.control), row.index));
      connect(button, &QToolButton::clicked, this, [this, &row, field] {
        if (const auto text =
                BrowseField(row, globals().ProgramDir).Choose(*fileDialogs_, field->text()))
          field->setText(*text);
      });
    });
}

// A frame follows its check box whenever the box's value changes, by a click
// or because a profile was loaded. A grey box that the user clicks becomes an
// ordinary two-state box again.
void MForm::ConnectFrameSwitches(const std::function<bool(QWidget *)> &here) {
  const auto onCheck = [&](QCheckBox *box, void (MForm::*handler)()) {
    if (!here(box))
      return;
    connect(box, &QCheckBox::stateChanged, this, handler);
    (this->*handler)();
  };
  onCheck(fieldControl<Field::LogTypeOverride>(), &MForm::LogCheck_Click);
  onCheck(fieldControl<Field::DebugOn>(), &MForm::DumShowDebug_Click);
  onCheck(fieldControl<Field::WarningsOn>(), &MForm::DumShowWarning_Click);
  for (const FieldInfo &field : profileFields()) {
    if (field.type != FieldType::Bool16 || !hasWindowControl(field))
      continue;
    auto *box = qobject_cast<QCheckBox *>(controlFor(controls_, field));
    if (!here(box))
      continue;
    connect(box, &QCheckBox::clicked, box, [box] {
      if (box->checkState() != Qt::PartiallyChecked)
        box->setTristate(false);
    });
  }
}

namespace {

void enableWhenChecked(QWidget *frame, const QCheckBox *box) {
  frame->setEnabled(box->checkState() == Qt::Checked);
}

} // namespace

void MForm::LogCheck_Click() {
  enableWhenChecked(control(Ctl::LogFrame), fieldControl<Field::LogTypeOverride>());
}

void MForm::DumShowDebug_Click() {
  enableWhenChecked(control(Ctl::DumDebug), fieldControl<Field::DebugOn>());
}

void MForm::DumShowWarning_Click() {
  enableWhenChecked(control(Ctl::DumWarning), fieldControl<Field::WarningsOn>());
}

void MForm::ButShowHirarchical_Click() {
  desktop_->OpenWithShell(globals().ProgramDir + QStringLiteral("docs/hierreps.html"));
}

void MForm::ButUseQuickDNS_Click() {
  desktop_->OpenWithShell(globals().ProgramDir + QStringLiteral("QuickDNS.html"));
}

void MForm::ShowInfo_Click() {
  if (!information_) {
    information_ = new InformationWindow(this);
    information_->setAttribute(Qt::WA_DeleteOnClose);
  }
  information_->show();
  information_->raise();
}

// One clean-up window at a time, not modal.
void MForm::mnuToolsDeleteURL_Click() {
  if (!deleteUnresolved_) {
    deleteUnresolved_ = new DeleteUnresolvedWindow(globals().ProgramDir, *messages_, this);
    deleteUnresolved_->setAttribute(Qt::WA_DeleteOnClose);
  }
  deleteUnresolved_->show();
  deleteUnresolved_->raise();
}

// A fresh look at the last run's messages each time.
void MForm::mnuToolsAnalogMessages_Click() {
  auto *window = new AnalyserMessagesWindow(globals().ProgramDir, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
}

// The current profile's schedule; a profile not saved to a file yet has none.
void MForm::mnuRunSchedule_Click() {
  ScheduleDialog dialog(document_->ProfileFile(), globals().ProgramDir,
                        QCoreApplication::applicationDirPath() + QStringLiteral("/kestrum-cli"),
                        *messages_, this);
  dialog.exec();
}

// The run record as it stands now; a double click opens a run's report.
void MForm::mnuToolsPastRuns_Click() {
  auto *window = new PastRunsWindow(
      globals().ProgramDir, [this](const QString &report) { pipeline_->OpenReport(report); }, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
}

void MForm::DoShow_Click() {
  desktop_->StartEditor(globals().ProgramDir + controlText(fieldControl<Field::ErrFile>()));
}

// ---- List editors ------------------------------------------------------------

void MForm::ConnectListEditors(const std::function<bool(QWidget *)> &here) {
  // The Delete key in a list box deletes its selected entry, as its button.
  const auto wire = [&](QListWidget *box, void (MForm::*selected)(), void (MForm::*remove)(),
                        void (MForm::*fill)()) {
    if (!here(box))
      return;
    connect(box, &QListWidget::itemSelectionChanged, this, selected);
    new DeleteKey(box, [this, remove] { (this->*remove)(); });
    (this->*fill)();
  };
  wire(control(Ctl::AliasBox), &MForm::AliasBox_Click, &MForm::AliasDelete_Click,
       &MForm::AliasBoxUpdate);
  wire(control(Ctl::ExBox), &MForm::ExBox_Click, &MForm::ExDelete_Click, &MForm::ExBoxUpdate);
  for (int i = 0; i < kReportCount; ++i)
    if (QCheckBox *box = control(Ctl::RepSort, i); here(box))
      connect(box, &QCheckBox::toggled, this, [this, i] { RepSort_Click(i); });
}

namespace {

QListWidget *listBox(const MForm &window, EditedList list) {
  return window.control(list == EditedList::Aliases ? Ctl::AliasBox : Ctl::ExBox);
}

// Empties the typed text of line edits and editable combo boxes.
void clearInputs(std::initializer_list<QWidget *> inputs) {
  for (QWidget *input : inputs)
    setControlText(input, QString());
}

QPushButton *deleteButton(const MForm &window, EditedList list) {
  return window.control(list == EditedList::Aliases ? Ctl::AliasDelete : Ctl::ExDelete);
}

// The selected row of a list box, -1 for none.
int selectedRow(const QListWidget *box) {
  return box->selectedItems().isEmpty() ? -1 : box->currentRow();
}

} // namespace

void MForm::ShowListBox(EditedList list, const ListBoxContents &contents) {
  QListWidget *box = listBox(*this, list);
  box->clear();
  box->addItems(contents.lines);
  deleteButton(*this, list)->setEnabled(contents.deleteEnabled);
}

// A list box not built yet is filled when its page is built.
void MForm::AliasBoxUpdate() {
  if (controls_.findBuilt(QString::fromLatin1(Ctl::AliasBox.name)))
    ShowListBox(EditedList::Aliases, listEditors_->Contents(EditedList::Aliases));
}

void MForm::ExBoxUpdate() {
  if (controls_.findBuilt(QString::fromLatin1(Ctl::ExBox.name)))
    ShowListBox(EditedList::Excludes, listEditors_->Contents(EditedList::Excludes));
}

void MForm::AliasBox_Click() {
  control(Ctl::AliasDelete)
      ->setEnabled(ListEditors::DeleteEnabled(selectedRow(control(Ctl::AliasBox))));
}

void MForm::ExBox_Click() {
  control(Ctl::ExDelete)->setEnabled(ListEditors::DeleteEnabled(selectedRow(control(Ctl::ExBox))));
}

// After Create the input fields are cleared, so a second click (or a
// double click) adds no copy; a full list keeps them for another try.
void MForm::AliasNew_Click() {
  const ListBoxContents contents =
      listEditors_->AliasNew({control(Ctl::AliasAdd1)->currentText(),
                              control(Ctl::AliasAdd2)->text(), control(Ctl::AliasAdd3)->text()});
  ShowListBox(EditedList::Aliases, contents);
  if (contents.added)
    clearInputs({control(Ctl::AliasAdd1), control(Ctl::AliasAdd2), control(Ctl::AliasAdd3)});
}

void MForm::ExNew_Click() {
  const ListBoxContents contents =
      listEditors_->ExNew({control(Ctl::ExT1)->currentText(), control(Ctl::ExT2)->text()});
  ShowListBox(EditedList::Excludes, contents);
  if (contents.added)
    clearInputs({control(Ctl::ExT1), control(Ctl::ExT2)});
}

void MForm::SeTNew_Click() {
  const ListBoxContents contents =
      listEditors_->SeTNew({control(Ctl::SeT1)->text(), control(Ctl::SeT2)->text()});
  ShowListBox(EditedList::Excludes, contents);
  if (contents.added)
    clearInputs({control(Ctl::SeT1), control(Ctl::SeT2)});
}

void MForm::AliasDelete_Click() {
  const int row = selectedRow(control(Ctl::AliasBox));
  if (const auto contents = listEditors_->Delete(EditedList::Aliases, row))
    ShowListBox(EditedList::Aliases, *contents);
}

void MForm::ExDelete_Click() {
  const int row = selectedRow(control(Ctl::ExBox));
  if (const auto contents = listEditors_->Delete(EditedList::Excludes, row))
    ShowListBox(EditedList::Excludes, *contents);
}

void MForm::RepSort_Click(int index) {
  QLineEdit *order = fieldControl<Field::ReportOrder>();
  order->setText(ListEditors::ReportOrderAfterClick(order->text(), index));
  control(Ctl::RepSort, index)->setEnabled(false);
}

void MForm::SortRestart_Click() {
  for (int i = 0; i < kReportCount; ++i) {
    QCheckBox *box = control(Ctl::RepSort, i);
    box->setChecked(false);
    box->setEnabled(true);
  }
  fieldControl<Field::ReportOrder>()->clear();
}

// ---- Menu entries ------------------------------------------------------------

void MForm::mnuFileOffline_Click() {
  menuEntry(MenuEntries::mnuFileOffline)->trigger();
}

void MForm::mnuFileExit_Click() {
  close();
}

// Closing the window runs Exit: a cancelled save prompt or settings that
// could not be written keep it open; otherwise the program ends.
void MForm::closeEvent(QCloseEvent *event) {
  if (pipeline_->Busy()) {
    if (messages_->show(QStringLiteral("A run is in progress. Stop it and quit?"),
                        MessageIcon::Question, QStringLiteral("Kestrum"),
                        MessageButtons::YesNo) != MessageAnswer::Yes) {
      event->ignore();
      return;
    }
  }
  if (!document_->mnuFileExit_Click()) {
    event->ignore();
    return;
  }
  event->accept();
  QApplication::quit();
}

void MForm::mnuHelpAnalogHelp_Click() {
  desktop_->OpenWithShell(globals().ProgramDir + QStringLiteral("docs/Readme.html"));
}

void MForm::mnuHelpBrannock_Click() {
  desktop_->OpenWithShell(kMakerHome);
}
void MForm::mnuHelpProduct_Click() {
  desktop_->OpenWithShell(kProductPage);
}

} // namespace kestrum
