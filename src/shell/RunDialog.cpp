/*
 * Builds the run dialog and ties its period choice to the hidden optTrans_ line edit, which holds
 * the selected option number as text. Clicking an option writes its index into optTrans_. A change
 * of optTrans_ checks the matching radio button or clears them all, and OptTransValue reads it
 * back as a number. The constructor loads the profile's last option and box texts. Start_Click
 * checks the boxes, stores them in the profile, sets timeSpecs_, emits PeriodChosen and calls
 * startRun_ before accepting.
 */
#include "RunDialog.h"

#include "DialogFrame.h"
#include "platform/Messages.h"

#include "profile/LeadingNumber.h"
#include "profile/Profile.h"
#include "runs/TimeSpecs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kestrum {
namespace {

constexpr const char *kOptionCaptions[] = {"absolute",      "relative",     "Last Week",
                                           "Last 30 Days",  "Last 90 Days", "Last 180 Days",
                                           "Last 360 Days", "everytime"};
constexpr int kOptionCount = 8;

// The six boxes by name, row by row: From Year, Month, Day; To Year, Month, Day.
constexpr const char *kBoxNames[] = {"FD", "FM", "FY", "TD", "TM", "TY"};

// Maps a box index to the profile field at the same position in this array; box must be 0..5.
QString *fieldFor(ProfileSettings &s, int box) {
  QString *fields[] = {&s.FromYear, &s.FromMonth, &s.FromDay, &s.ToYear, &s.ToMonth, &s.ToDay};
  return fields[box];
}

} // namespace

RunDialog::RunDialog(Profile &profile, QString &timeSpecs, StartRun startRun, Messages &messages,
                     QWidget *parent)
    : QDialog(parent), profile_(profile), timeSpecs_(timeSpecs), startRun_(std::move(startRun)),
      messages_(messages) {
  setObjectName(QStringLiteral("frmSett"));
  UseCloseButtonOnly(this);
  setWindowTitle(QStringLiteral("Run Analog"));
  setModal(true);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Time to report:")));
  auto *optionGrid = new QGridLayout;
  options_ = new QButtonGroup(this);
  for (int i = 0; i < kOptionCount; ++i) {
    auto *option = new QRadioButton(QString::fromLatin1(kOptionCaptions[i]));
    option->setObjectName(QStringLiteral("Opt1(%1)").arg(i));
    options_->addButton(option, i);
    // Options fill rows i % 4 and columns i / 4: options 0-3 make the first column and 4-7 the
    // second, so option 5 lands in row 1, column 1.
    optionGrid->addWidget(option, i % 4, i / 4);
    // Reacting only to on ignores the toggle of the button being unchecked, so each choice calls
    // Opt1_Click once.
    connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on)
        Opt1_Click(i);
    });
  }
  layout->addLayout(optionGrid);

  fta_ = new QGroupBox(QStringLiteral("From - To"));
  fta_->setObjectName(QStringLiteral("FTA"));
  auto *grid = new QGridLayout(fta_);
  const char *columns[] = {"Year:", "Month:", "Day:"};
  for (int c = 0; c < 3; ++c)
    grid->addWidget(new QLabel(QString::fromLatin1(columns[c])), 0, c + 1);
  grid->addWidget(new QLabel(QStringLiteral("From:")), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("To:")), 2, 0);
  for (int b = 0; b < 6; ++b) {
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(kBoxNames[b]));
    edit->setMaximumWidth(70);
    // b / 3 picks the From (row 1) or To (row 2) row, and b % 3 picks the column after the row
    // labels; box 4 (TM) goes to row 2, column 2.
    grid->addWidget(edit, 1 + b / 3, 1 + b % 3);
  }
  layout->addWidget(fta_);

  doShow_ = new QCheckBox(QStringLiteral("Show output instantly"));
  doShow_->setObjectName(QStringLiteral("DoShow"));
  doShow_->setChecked(true);
  layout->addWidget(doShow_);

  // The choice lives in this hidden edit, and the radio buttons follow it through OptTrans_Change.
  optTrans_ = new QLineEdit(this);
  optTrans_->setObjectName(QStringLiteral("OptTrans"));
  optTrans_->hide();
  connect(optTrans_, &QLineEdit::textChanged, this, &RunDialog::OptTrans_Change);

  auto *buttons = new QHBoxLayout;
  auto *start = new QPushButton(QStringLiteral("Run Analog"));
  start->setObjectName(QStringLiteral("Start"));
  start->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("CancelBut"));
  buttons->addStretch(1);
  buttons->addWidget(start);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(start, &QPushButton::clicked, this, &RunDialog::Start_Click);
  connect(cancel, &QPushButton::clicked, this, &RunDialog::CancelBut_Click);

  // Form load: the last choice of this profile.
  ProfileSettings &s = profile_.Settings;
  // optTrans_ is already connected, so this setText runs OptTrans_Change. That checks the stored
  // option, and its toggled signal enables or disables the From - To group.
  optTrans_->setText(QString::number(s.PeriodOption));
  for (int b = 0; b < 6; ++b)
    box(QString::fromLatin1(kBoxNames[b]))->setText(*fieldFor(s, b));
}

QRadioButton *RunDialog::Opt1(int index) const {
  return qobject_cast<QRadioButton *>(options_->button(index));
}

// Searches fta_'s children by object name and gives null for a name that is none of the six boxes.
QLineEdit *RunDialog::box(const QString &name) const {
  return fta_->findChild<QLineEdit *>(name);
}

int RunDialog::OptTransValue() const {
  // The text goes through LeadingNumber and is rounded to an int, so an empty or odd text still
  // gives a number.
  return RoundToI32(LeadingNumber(optTrans_->text()));
}

void RunDialog::Opt1_Click(int index) {
  optTrans_->setText(QString::number(index));
  // Only "absolute" (0) and "relative" (1) use the From/To boxes, so every other option disables
  // the group.
  fta_->setEnabled(index == 0 || index == 1);
}

// A stored option outside 0..7 selects no option at all (and a run then
// leaves the reporting period as it was).
void RunDialog::OptTrans_Change() {
  // Opt1 is null when the button group has no button with that id.
  if (QRadioButton *option = Opt1(OptTransValue())) {
    option->setChecked(true);
    return;
  }
  // An exclusive group would keep one button checked, so exclusivity is off while all are
  // unchecked and turned back on after.
  options_->setExclusive(false);
  for (QAbstractButton *option : options_->buttons())
    option->setChecked(false);
  options_->setExclusive(true);
}

void RunDialog::SaveDialogFields() {
  ProfileSettings &s = profile_.Settings;
  s.PeriodOption = OptTransValue();
  for (int b = 0; b < 6; ++b)
    *fieldFor(s, b) = box(QString::fromLatin1(kBoxNames[b]))->text();
}

void RunDialog::Start_Click() {
  // The analyser would ignore a FROM or TO it cannot read and analyse the
  // whole log: such a box is refused here, the dialog stays open with the
  // box selected. Options that use no boxes leave them unchecked.
  PeriodBoxes typed;
  // Same order as kBoxNames, so box b's text goes into the matching PeriodBoxes field.
  QString *const typedBoxes[] = {&typed.FD, &typed.FM, &typed.FY, &typed.TD, &typed.TM, &typed.TY};
  for (int b = 0; b < 6; ++b)
    *typedBoxes[b] = box(QString::fromLatin1(kBoxNames[b]))->text();
  const int option = OptTransValue();
  // problem->box indexes kBoxNames, which is how the refused box is found to focus and select.
  if (const auto problem = CheckPeriodBoxes(option, typed)) {
    messages_.show(problem->message, MessageIcon::Exclamation, QStringLiteral("Kestrum"));
    QLineEdit *wrong = box(QString::fromLatin1(kBoxNames[problem->box]));
    wrong->setFocus();
    wrong->selectAll();
    return;
  }
  // Stored only after the check passes, so a refused run leaves the profile as it was.
  SaveDialogFields();
  // timeSpecs_ changes, and PeriodChosen is emitted, only when the option yields specs or a period
  // text.
  if (const auto specs = TimeSpecsForOption(option, typed))
    timeSpecs_ = *specs;
  if (const auto period = PeriodText(option, typed))
    emit PeriodChosen(*period);
  startRun_(doShow_->isChecked());
  accept();
}

void RunDialog::CancelBut_Click() {
  reject();
}

} // namespace kestrum
