/*
 * Shows and changes the schedule of one profile file. ShowCurrent asks ScheduleOf for the
 * profile's schedule and keeps its name in name_. It fills the status label with the calendar, the
 * next elapse and the last run, and sets the radio buttons and time to match. ScheduleBut_Click
 * builds a ScheduleJob from the controls and applies it, and RemoveBut_Click ends the schedule
 * named in name_. Both report failures through messages_ and then refresh through ShowCurrent.
 */
#include "ScheduleDialog.h"

#include "runs/RunRecord.h"
#include "runs/Schedules.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kestrum {
namespace {

const QString kTitle = QStringLiteral("Kestrum");

// "2026-12-13 02:30 succeeded", from the run record; "never" when the
// profile never ran.
QString lastRun(const QString &programDir, const QString &profile) {
  // The read result goes to LastRunText with the record, and LastRunText picks the text also when
  // the read failed.
  QList<RunRecordEntry> record;
  const Result read = ReadRunRecord(programDir, record);
  return LastRunText(record, read, profile);
}

} // namespace

ScheduleDialog::ScheduleDialog(const QString &profile, const QString &programDir,
                               const QString &cli, Messages &messages, QWidget *parent)
    : QDialog(parent), profile_(profile), programDir_(programDir), cli_(cli), messages_(messages),
      current_(new QLabel), daily_(new QRadioButton(QStringLiteral("Every &day at"))),
      hourly_(new QRadioButton(QStringLiteral("Every &hour"))), time_(new QTimeEdit),
      scheduleBut_(new QPushButton(QStringLiteral("&Schedule"))),
      removeBut_(new QPushButton(QStringLiteral("&Remove schedule"))) {
  setWindowTitle(QStringLiteral("Schedule"));
  // Removes the title-bar help button.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto *layout = new QVBoxLayout(this);
  auto *profileLabel = new QLabel(
      profile_.isEmpty() ? QStringLiteral("Save the profile first: a schedule runs a profile file.")
                         : QStringLiteral("Profile: %1\nThe schedule runs the profile as saved in "
                                          "this file, without a window.")
                               .arg(profile_));
  profileLabel->setWordWrap(true);
  profileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(profileLabel);
  current_->setWordWrap(true);
  current_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(current_);

  auto *when = new QGridLayout;
  time_->setDisplayFormat(QStringLiteral("HH:mm"));
  // The default daily time, replaced by ShowCurrent when a daily schedule exists.
  time_->setTime(QTime(2, 30));
  when->addWidget(daily_, 0, 0);
  when->addWidget(time_, 0, 1);
  when->addWidget(hourly_, 1, 0);
  when->setColumnStretch(2, 1);
  layout->addLayout(when);
  daily_->setChecked(true);
  // The time edit is enabled only while "Every day" is checked.
  connect(daily_, &QRadioButton::toggled, time_, &QWidget::setEnabled);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->addButton(scheduleBut_, QDialogButtonBox::ActionRole);
  buttons->addButton(removeBut_, QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(scheduleBut_, &QPushButton::clicked, this, &ScheduleDialog::ScheduleBut_Click);
  connect(removeBut_, &QPushButton::clicked, this, &ScheduleDialog::RemoveBut_Click);
  layout->addWidget(buttons);

  // With no saved profile nothing can be scheduled. The Remove button is left out here, as
  // ShowCurrent sets it from whether a schedule exists.
  for (QWidget *w : std::initializer_list<QWidget *>{daily_, hourly_, time_, scheduleBut_})
    w->setEnabled(!profile_.isEmpty());
  ShowCurrent();
  resize(560, sizeHint().height());
}

void ScheduleDialog::ShowCurrent() {
  // An unsaved profile is not looked up and counts as not scheduled.
  const auto schedule = profile_.isEmpty() ? std::nullopt : ScheduleOf(profile_);
  // name_ lets Schedule reuse this schedule's name and tells Remove which schedule to end.
  name_ = schedule ? schedule->name : QString();
  removeBut_->setEnabled(schedule.has_value());
  if (!schedule) {
    current_->setText(QStringLiteral("Not scheduled."));
    return;
  }
  // An empty next elapse is shown as "-".
  const QString next = NextElapse(schedule->calendar);
  current_->setText(QStringLiteral("Scheduled (%1): %2\nNext run: %3\nLast run: %4")
                        .arg(schedule->name, schedule->calendar,
                             next.isEmpty() ? QStringLiteral("-") : next,
                             lastRun(programDir_, profile_)));
  // A daily calendar reads "*-*-* HH:mm:ss", and the part after the first space is parsed as the
  // time: "*-*-* 02:30:00" sets the edit to 02:30. Any other calendar leaves the controls as they
  // are.
  if (schedule->calendar == QLatin1String("hourly")) {
    hourly_->setChecked(true);
  } else if (const QTime at = QTime::fromString(schedule->calendar.section(QLatin1Char(' '), 1),
                                                QStringLiteral("HH:mm:ss"));
             at.isValid() && schedule->calendar.startsWith(QLatin1String("*-*-* "))) {
    daily_->setChecked(true);
    time_->setTime(at);
  }
}

void ScheduleDialog::ScheduleBut_Click() {
  ScheduleJob job;
  job.profile = profile_;
  job.cli = cli_;
  job.programDir = programDir_;
  job.time = hourly_->isChecked() ? kestrum::Hourly()
                                  : *DailyAt(time_->time().toString(QStringLiteral("HH:mm")));
  // An existing schedule keeps its name; otherwise a name is made from the profile and the user's
  // unit folder.
  job.name = name_.isEmpty() ? ScheduleNameFor(profile_, UserUnitFolder()) : name_;
  QString howToStart;
  // ApplySchedule fills howToStart; after a success, non-empty text is shown as information.
  if (Result r = ApplySchedule(job, howToStart); !r.ok()) {
    messages_.show(QStringLiteral("The schedule could not be set:\r\n") + r.error,
                   MessageIcon::Exclamation, kTitle);
  } else if (!howToStart.isEmpty()) {
    messages_.show(howToStart, MessageIcon::Information, kTitle);
  }
  ShowCurrent();
}

void ScheduleDialog::RemoveBut_Click() {
  // Nothing to remove when ShowCurrent found no schedule.
  if (name_.isEmpty())
    return;
  if (Result r = EndSchedule(name_); !r.ok())
    messages_.show(QStringLiteral("The schedule could not be removed:\r\n") + r.error,
                   MessageIcon::Exclamation, kTitle);
  // Refreshed even after a failure, so the label and buttons show what is scheduled now.
  ShowCurrent();
}

} // namespace kestrum
