#pragma once

#include "platform/Messages.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace kestrum {

// Run > "Schedule...": the current profile's schedule (when it runs, its
// next run and the last outcome), set to every day at a time or every hour,
// or removed. A schedule runs the profile file as saved.
class ScheduleDialog : public QDialog {
  Q_OBJECT
public:
  // cli: the kestrum-cli the schedule runs; profile empty: not saved yet.
  ScheduleDialog(const QString &profile, const QString &programDir, const QString &cli,
                 Messages &messages, QWidget *parent = nullptr);

  QRadioButton *Daily() const { return daily_; }
  QRadioButton *Hourly() const { return hourly_; }
  QTimeEdit *Time() const { return time_; }
  QLabel *Current() const { return current_; }
  QPushButton *ScheduleBut() const { return scheduleBut_; }
  QPushButton *RemoveBut() const { return removeBut_; }

  void ScheduleBut_Click();
  void RemoveBut_Click();

private:
  void ShowCurrent();

  const QString profile_, programDir_, cli_;
  Messages &messages_;
  QString name_; // the schedule's unit name, empty when there is none
  QLabel *current_;
  QRadioButton *daily_, *hourly_;
  QTimeEdit *time_;
  QPushButton *scheduleBut_, *removeBut_;
};

} // namespace kestrum
