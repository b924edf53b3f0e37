#pragma once

#include "Settings.h"
#include "TipList.h"

#include <QDialog>

class QCheckBox;
class QLabel;

namespace kestrum {

// frmTip: one tip of the file at a time, "Next Tip", and the switch for
// showing the dialog at start-up. The tip shown is remembered in the options
// (LastTipShown), so the next run goes on after it.
class TipOfDayDialog : public QDialog {
  Q_OBJECT
public:
  TipOfDayDialog(TipList &tips, ApplicationOptions &options, const QString &programDir,
                 QWidget *parent = nullptr);

  QString tipText() const;
  QCheckBox *chkLoadTipsAtStartup() const { return showAtStartup_; }
  void cmdNextTip_Click();

private:
  void DisplayCurrentTip();

  TipList &tips_;
  ApplicationOptions &options_;
  QCheckBox *showAtStartup_;
  QLabel *lblTipText_;
};

} // namespace kestrum
