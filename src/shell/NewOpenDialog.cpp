/*
 * Builds the New/Open dialog's widgets and sends each user action to a NewOpenChoice, then redraws
 * from that choice's state. Radio buttons, list clicks and list row changes call a Select method,
 * while OK and double-clicks call Ok. Apply accepts the dialog when the choice answers Close and
 * otherwise calls Refresh, which rewrites the radio states, captions and list rows from the
 * choice. Cancel, Esc and the close box all pass through reject, so the choice settles its path
 * first.
 */
#include "NewOpenDialog.h"

#include "ProductLogo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kestrum {

// Only the button group gets this dialog as parent at once; the lists and the checkbox are
// parented to the dialog when the layouts take them in.
NewOpenDialog::NewOpenDialog(NewOpenChoice &choice, QWidget *parent)
    : QDialog(parent), choice_(choice), options_(new QButtonGroup(this)),
      templates_(new QListWidget), listLast_(new QListWidget),
      dontShow_(new QCheckBox(QStringLiteral("Do not show this box again"))) {
  setWindowTitle(QStringLiteral("Brannock Kestrum Open/ New"));
  setObjectName(QStringLiteral("frmNewOpen"));

  auto *logo = new QLabel;
  logo->setPixmap(ProductLogo(48));
  auto *name = new QLabel(QStringLiteral("Brannock Kestrum"));
  QFont arial(QStringLiteral("Arial"));
  // The product name uses bold Arial at 1.8 times the label's default size; for example, 9 pt
  // becomes 16.2 pt.
  arial.setPointSizeF(name->font().pointSizeF() * 1.8);
  arial.setBold(true);
  name->setFont(arial);
  auto *header = new QHBoxLayout;
  header->addWidget(logo);
  header->addWidget(name, 1);

  // Captions are in NewOpenChoice's Option order, so button id i is option i; Refresh later
  // replaces the pick caption with the choice's own.
  const char *captions[] = {"Template:", "Last opened:", "open existing profile",
                            "New default profile"};
  auto *grid = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    auto *option = new QRadioButton(QString::fromUtf8(captions[i]));
    option->setObjectName(QStringLiteral("OType(%1)").arg(i));
    // This id is what idClicked passes to SelectOption and what OType looks up.
    options_->addButton(option, i);
  }
  grid->addWidget(OType(0), 0, 0);
  grid->addWidget(OType(1), 0, 1);
  grid->addWidget(templates_, 1, 0);
  grid->addWidget(listLast_, 1, 1);
  // The pick and default options span both columns below the two lists.
  grid->addWidget(OType(2), 2, 0, 1, 2);
  grid->addWidget(OType(3), 3, 0, 1, 2);
  templates_->setObjectName(QStringLiteral("Templates"));
  listLast_->setObjectName(QStringLiteral("ListLast"));
  // The template list is filled once; only the last-opened list is rebuilt by Refresh, because Ok
  // may remove a vanished file from it.
  templates_->addItems(choice_.Templates());
  templates_->setToolTip(QStringLiteral("the templates in the Template folder"));
  listLast_->setToolTip(QStringLiteral("the profiles opened last, newest first"));

  auto *buttons = new QDialogButtonBox;
  QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
  QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
  ok->setObjectName(QStringLiteral("ButOK"));
  cancel->setObjectName(QStringLiteral("ButExit"));
  ok->setDefault(true);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(dontShow_);
  bottom->addStretch(1);
  bottom->addWidget(buttons);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addLayout(grid, 1);
  layout->addLayout(bottom);

  // idClicked fires on every click, even on the option that is already checked, so clicking option
  // 2 again reopens the file dialog.
  connect(options_, &QButtonGroup::idClicked, this,
          [this](int id) { Apply(choice_.SelectOption(id)); });
  // A click in a list, or moving through it with the keys, selects its
  // option.
  const auto onTemplate = [this] { Apply(choice_.SelectTemplate(templates_->currentRow())); };
  const auto onLastOpened = [this] { Apply(choice_.SelectLastOpened(listLast_->currentRow())); };
  connect(templates_, &QListWidget::itemClicked, this, onTemplate);
  // currentRowChanged would also fire when Refresh sets rows, which is why Refresh blocks these
  // lists' signals.
  connect(templates_, &QListWidget::currentRowChanged, this, onTemplate);
  connect(listLast_, &QListWidget::itemClicked, this, onLastOpened);
  connect(listLast_, &QListWidget::currentRowChanged, this, onLastOpened);
  // A double-click runs OK after its first click has already selected the row and its option.
  connect(templates_, &QListWidget::itemDoubleClicked, this, &NewOpenDialog::ButOK_Click);
  connect(listLast_, &QListWidget::itemDoubleClicked, this, &NewOpenDialog::ButOK_Click);
  connect(ok, &QPushButton::clicked, this, &NewOpenDialog::ButOK_Click);
  connect(cancel, &QPushButton::clicked, this, &NewOpenDialog::ButExit_Click);
  connect(dontShow_, &QCheckBox::toggled, this, [this](bool on) { choice_.SetDontShow(on); });
  // The first Refresh checks the choice's starting option and fills the recent files.
  Refresh();
  resize(520, 380);
}

QRadioButton *NewOpenDialog::OType(int index) const {
  // Every button in the group is a QRadioButton, so the cast holds for ids 0 to 3; any other id
  // makes button() return null.
  return static_cast<QRadioButton *>(options_->button(index));
}

void NewOpenDialog::ButOK_Click() {
  Apply(choice_.Ok());
}

void NewOpenDialog::ButExit_Click() {
  reject();
}

// Cancel, Esc and the close box leave the choice as it was; the caller
// decides whether that ends the program.
void NewOpenDialog::reject() {
  // The choice fills in the path before the dialog closes.
  choice_.Cancel();
  QDialog::reject();
}

void NewOpenDialog::Apply(NewOpenChoice::Outcome outcome) {
  if (outcome == NewOpenChoice::Outcome::Close) {
    // On accept, the chosen path is already in CurrentProfilePath for the caller.
    accept();
    return;
  }
  Refresh();
}

// Shows the choice's state: selected option, list selections, captions.
void NewOpenDialog::Refresh() {
  // Without blocking, setCurrentRow below would call SelectTemplate or SelectLastOpened and
  // re-enter Refresh.
  const QSignalBlocker blockTemplates(templates_);
  const QSignalBlocker blockLast(listLast_);
  listLast_->clear();
  listLast_->addItems(choice_.LastOpened());
  for (int i = 0; i < listLast_->count(); ++i)
    listLast_->item(i)->setToolTip(choice_.LastOpenedPaths().value(i));
  OType(1)->setEnabled(choice_.LastOpenedEnabled());
  OType(2)->setText(choice_.pickCaption());
  OType(choice_.option())->setChecked(true);
  templates_->setCurrentRow(choice_.templateRow());
  // Row -1 leaves that list with no current row.
  listLast_->setCurrentRow(choice_.lastRow());
}

} // namespace kestrum
