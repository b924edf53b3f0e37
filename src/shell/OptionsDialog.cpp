/*
 * Shows three on/off options and the recent-file limit from ApplicationOptions, and writes them
 * back only when OK passes validation. The constructor copies the options into three checkboxes
 * and a line edit. OKBut_Click parses the number first; if parsing fails, the dialog stays open
 * with the field selected and nothing changed. Cancel rejects without touching the options. Flags
 * are stored as 16-bit true/false values, read through isTrue and written as kTrue16 or kFalse16.
 */
#include "OptionsDialog.h"

#include "DialogFrame.h"
#include "platform/Messages.h"
#include "profile/Profile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrum {

std::optional<int32_t> ParseMaxRecentFiles(const QString &text) {
  bool ok = false;
  // Surrounding spaces are dropped and only base 10 is read, so " 12 " gives 12, while "1.5",
  // "0x10" or a number beyond int range fail.
  const int value = text.trimmed().toInt(&ok, 10);
  // Zero is accepted; only negative numbers and text that is not a number return nullopt.
  if (!ok || value < 0)
    return std::nullopt;
  return value;
}

OptionsDialog::OptionsDialog(ApplicationOptions &options, Messages &messages, QWidget *parent)
    : QDialog(parent), options_(options), messages_(messages), maxRecent_(new QLineEdit) {
  UseCloseButtonOnly(this);
  setWindowTitle(QStringLiteral("Options"));
  setObjectName(QStringLiteral("frmOptions"));
  const char *captions[] = {
      "Don't announce Analog having finished:", "Show New/Open dialog at startup:",
      "Show the 'Do you want to save' box when not saved"};
  // values[i] belongs to captions[i], so box i shows flag i in this order.
  const int16_t values[] = {options.NoFinishAnnounce, options.ShowNewOpenAtStartup,
                            options.AskToSave};
  for (int i = 0; i < 3; ++i) {
    boxes_[i] = new QCheckBox(QString::fromUtf8(captions[i]));
    boxes_[i]->setObjectName(QStringLiteral("DummyC(%1)").arg(i));
    boxes_[i]->setChecked(isTrue(values[i]));
  }
  boxes_[0]->setToolTip(QStringLiteral("no beep and no message when an analysis has ended"));
  boxes_[1]->setToolTip(QStringLiteral("offers templates and recent profiles at every start"));
  boxes_[2]->setToolTip(
      QStringLiteral("asks before New, Open, a recent file or Exit drops changes not saved"));
  maxRecent_->setObjectName(QStringLiteral("DummyT"));
  maxRecent_->setText(QString::number(options.MaxRecentFiles));
  maxRecent_->setToolTip(QStringLiteral("a whole number"));

  auto *frame = new QGroupBox(QStringLiteral("Options:"));
  auto *form = new QFormLayout(frame);
  // The form shows the boxes in a different order from their indices: box 2 (ask to save) first,
  // then boxes 0 and 1.
  form->addRow(boxes_[2]);
  form->addRow(boxes_[0]);
  form->addRow(boxes_[1]);
  form->addRow(QStringLiteral("Maximum number of latest files:"), maxRecent_);

  auto *buttons = new QDialogButtonBox;
  QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
  QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
  ok->setObjectName(QStringLiteral("OKBut"));
  cancel->setObjectName(QStringLiteral("CancelBut"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &OptionsDialog::OKBut_Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addWidget(buttons);
}

void OptionsDialog::OKBut_Click() {
  const std::optional<int32_t> maxRecent = ParseMaxRecentFiles(maxRecent_->text());
  if (!maxRecent) {
    messages_.show(QStringLiteral("Please enter a whole number for the maximum number of latest "
                                  "files."),
                   MessageIcon::Exclamation, QStringLiteral("Kestrum"));
    maxRecent_->setFocus();
    maxRecent_->selectAll();
    return;
  }
  // The four fields are assigned only after the number has parsed, so a rejected OK leaves
  // options_ unchanged.
  const auto flag = [](const QCheckBox *box) { return box->isChecked() ? kTrue16 : kFalse16; };
  options_.ShowNewOpenAtStartup = flag(boxes_[1]);
  options_.MaxRecentFiles = *maxRecent;
  options_.NoFinishAnnounce = flag(boxes_[0]);
  options_.AskToSave = flag(boxes_[2]);
  accept();
}

} // namespace kestrum
