#pragma once

// Many profiles in one command: each profile's whole run in a child
// process of its own (kestrum-cli run PROFILE), N at a time. A child
// process per run keeps the runs apart where the pipeline is global to its
// process (the current folder, the end watch, the stop signals) and lets a
// stop signal reach every running analyser through its own run.

#include "RunRecord.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QProcess;

namespace kestrum {

// The environment variable through which a batch asks a child run for its
// outcome: the file the child writes its run record line into. A child
// that sees it also writes a command file of its own.
inline constexpr char kBatchOutcomeVariable[] = "KESTRUM_BATCH_OUTCOME";

// How many profiles one batch takes at most (a folder argument may hold
// any number of files).
inline constexpr int kMaxBatchProfiles = 10000;

struct BatchMember {
  QString profile;    // absolute path
  QString name;       // what its output lines start with
  RunRecordEntry run; // how it ended; outcome empty while it has not
};

// The profiles of the arguments, in order, each once: a folder stands for
// its *.Kestrum files by name; a folder without any is a failed member.
// Each is named by its file's base name, or by its path where two base
// names are the same. Fails past kMaxBatchProfiles.
Result BatchMembersOf(const QStringList &arguments, QList<BatchMember> &members);

class BatchRun : public QObject {
  Q_OBJECT
public:
  struct Options {
    QString program;          // kestrum-cli
    QStringList runArguments; // after "run PROFILE": the options every run gets
    int jobs = 1;             // runs at a time
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::function<void(const QString &)> printOut; // a line on standard output
    std::function<void(const QString &)> printErr; // a line on standard error
  };

  // Members that have an outcome already (a profile that cannot be read)
  // are not run.
  BatchRun(QList<BatchMember> members, Options options);
  ~BatchRun() override;

  // Starts the first runs; Finished comes when the last has ended.
  void Start();
  // Sends signal to every running child (which stops its analyser and
  // keeps the old report); runs not started yet are not started.
  void Stop(int signal);

  const QList<BatchMember> &Members() const { return members_; }

signals:
  void Finished();

private:
  struct Child;
  void StartNext();
  void ChildEnded(Child *child, int exitCode, bool crashed);
  void Forward(Child *child, bool errorChannel, bool all);
  void FinishIfDone();

  QList<BatchMember> members_;
  Options options_;
  qsizetype next_ = 0;
  bool stopped_ = false;
  std::vector<std::unique_ptr<Child>> running_;
};

} // namespace kestrum
