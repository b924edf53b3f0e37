// The run pipeline with the real analyser, the real Tellurix end watch and
// real processes: resolver step, offline mode, an existing configuration
// file, missing and unusable programs, and the timing texts.

#include "runs/RunPipeline.h"
#include "RunFixture.h"
#include "profile/ProfileFile.h"
#include "runs/AnalyserMessages.h"
#include "shell/TellurixHost.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kestrum::testing {
namespace {

// The panels as "Key=text" in the order they were set; opened documents.
class RecordingFront : public RunFront {
public:
  // Returns the current front.inputs on each call, so a test can change inputs before a click and
  // the run sees the change.
  RunInputs Inputs() const override { return inputs; }
  // Records each panel update as "Key=text" in call order, so tests can compare positions with
  // indexOf and read the run's final texts with last().
  void SetPanelText(const QString &key, const QString &text) override {
    history << key + QLatin1Char('=') + text;
  }
  // Records the file and reports success without opening anything.
  bool OpenWithShell(const QString &file) override {
    opened << file;
    return true;
  }

  RunInputs inputs;
  QStringList history;
  QStringList opened;
};

// Counts calls and returns whatever result the test set; the default is a finished download with
// an empty message.
class CountingDownload : public LogDownload {
public:
  DownloadResult Download(Profile &) override {
    ++downloads;
    return result;
  }
  int downloads = 0;
  DownloadResult result{DownloadOutcome::Finished, {}};
};

class PipelineRun : public RunFixture {
protected:
  void SetUp() override {
    RunFixture::SetUp();
    // The control must exist before the pipeline is built, since tellurix.control() is passed into
    // its services.
    ASSERT_TRUE(tellurix.Create(bag)) << "the Tellurix control is not registered";
    ASSERT_TRUE(ReadProfileFile(folder.defaultTemplate(), profile).ok());
    front.inputs.ProgramDir = programDir();
    front.inputs.NoFinishAnnounce = true;
    pipeline = std::make_unique<RunPipeline>(
        profile, RunServices{&front, &messages, &programs, nullptr, &download, tellurix.control()});
    // host is the connection's context, so end events reach the pipeline only while host lives.
    QObject::connect(&tellurix, &TellurixHost::CheckedAppEnd, &host,
                     [this] { pipeline->Tellurix_CheckedAppEnd(); });
  }

  // Waits for the end of whatever the pipeline started.
  bool finish() {
    // Returns the result of waitFor polling Busy, so a run that never ends makes the caller's
    // ASSERT fail.
    return waitFor([this] { return !pipeline->Busy(); });
  }
  void useResolver(const char *program, const char *params = "") {
    // Turns the external resolver step on and sets its program and parameters; params defaults to
    // empty.
    profile.Settings.UseExternalDns = kTrue16;
    profile.Settings.ExternalDnsProgram = QString::fromLatin1(program);
    profile.Settings.ExternalDnsParams = QString::fromLatin1(params);
  }
  // Gives -1 when the entry was never recorded, which is how tests check that a step did not
  // happen.
  qsizetype position(const QString &entry) const { return front.history.indexOf(entry); }
  // Parses exactly " M min  S sec": " 1 min  5 sec" gives 65. Any other text gives -1, which fails
  // the GE checks that follow.
  static int seconds(const QString &elapsed) {
    static const QRegularExpression re(QStringLiteral("^ (\\d+) min  (\\d+) sec$"));
    const auto m = re.match(elapsed);
    return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : -1;
  }

  QObject host;
  TellurixHost tellurix{&host};
  PropertyBag bag = TellurixHost::FormPropertyBag();
  Profile profile;
  RecordingFront front;
  ChildProgramStart programs;
  CountingDownload download;
  std::unique_ptr<RunPipeline> pipeline;
};

TEST_F(PipelineRun, TheResolverRunsFirstAndEveryTimeCountsFromTheRunsStart) {
  writeResolver(QStringLiteral("resolver.sh"), 2);
  useResolver("resolver.sh", "\"two words\" /T 4");
  profile.Settings.FtpEnabled = kTrue16;

  pipeline->mnuRunAnalog_Click();
  // Right after the click the resolver is running, so the analyser has not started yet.
  EXPECT_EQ(pipeline->RunningProgram(), RunPipeline::Resolver);
  ASSERT_TRUE(finish());

  EXPECT_EQ(download.downloads, 1);
  // Started in the program folder with the parameters split, no shell.
  EXPECT_EQ(readText(folder.file(QStringLiteral("resolver-ran.txt"))),
            QStringLiteral("two words\n/T\n4\n"));
  const QFileInfo report(folder.file(QStringLiteral("Report.html")));
  ASSERT_TRUE(report.isFile());
  // The report is no older than the resolver's marker file, which shows that the analyser wrote it
  // after the resolver ran.
  EXPECT_GE(report.lastModified(),
            QFileInfo(folder.file(QStringLiteral("resolver-ran.txt"))).lastModified());

  const QStringList &h = front.history;
  const qsizetype resolverEnd =
      h.indexOf(QRegularExpression(QStringLiteral("Main=External DNS resolver finished in .*")));
  ASSERT_GE(resolverEnd, 0) << qPrintable(h.join(QLatin1Char('\n')));
  EXPECT_LT(position(QStringLiteral("Main=running external DNS resolver...")), resolverEnd);
  EXPECT_GT(position(QStringLiteral("Main=running Analog...")), resolverEnd);
  // Takes the text after " in " in the finished message and parses it into seconds.
  const int resolverTime = seconds(h[resolverEnd].section(QStringLiteral(" in "), 1));
  // The entry just before the resolver's finished message is its RunTime text.
  EXPECT_TRUE(h[resolverEnd - 1].startsWith(QLatin1String("RunTime=Time:  0 min  ")));
  EXPECT_GE(resolverTime, 2);
  // The history ends with the three texts checked below, so the fourth from the end is the
  // analyser's RunTime; its text after "Time: " is parsed. It is at least the resolver's time
  // because both count from the run's start: a 2 s resolver makes the analyser text read at least
  // " 0 min  2 sec".
  const int analyserTime = seconds(h.last(4).first().section(QStringLiteral("Time: "), 1));
  EXPECT_GE(analyserTime, resolverTime) << qPrintable(h.join(QLatin1Char('\n')));
  EXPECT_EQ(h.last(3),
            (QStringList{"Status=finished", "Main=Analog run finished", "Status=editing"}));
  EXPECT_TRUE(messages.shown.empty());
  // The run leaves the test's current directory as it found it.
  EXPECT_EQ(QDir::currentPath(), startDir);
}

// A hidden run keeps what the analyser said; a configuration warning shows
// in the status texts instead of going unseen.
TEST_F(PipelineRun, AHiddenRunKeepsTheAnalysersMessagesAndReportsItsWarnings) {
  const QString kept = folder.file(QLatin1String(kAnalyserMessagesFile));
  // GREEK runs first, so the ENGLISH run shows that the kept file is replaced and not appended to.
  for (const char *language : {"GREEK", "ENGLISH"}) {
    // Cleared for each pass, so last(3) holds only this run's final texts.
    front.history.clear();
    profile.Settings.Language = QLatin1String(language);
    pipeline->mnuRunAnalog_Click();
    ASSERT_TRUE(finish());
    ASSERT_TRUE(QFileInfo(kept).isFile()) << language;
    const QStringList &h = front.history;
    if (QLatin1String(language) == QLatin1String("GREEK")) {
      // The kept file holds the analyser's own output for this run, which names the language it
      // read.
      EXPECT_TRUE(readText(kept).contains(QLatin1String("LANGUAGE GREEK")));
      EXPECT_EQ(h.last(3), (QStringList{"Status=finished, 1 configuration warning",
                                        "Main=Analog run finished with 1 configuration warning "
                                        "(Tools > Analyser messages...)",
                                        "Status=editing"}));
    } else {
      EXPECT_FALSE(readText(kept).contains(QLatin1String("GREEK"))) << "the last run's only";
      EXPECT_EQ(h.last(3),
                (QStringList{"Status=finished", "Main=Analog run finished", "Status=editing"}));
    }
  }
}

TEST_F(PipelineRun, OfflineSkipsTheDownloadAndTheResolver) {
  writeResolver(QStringLiteral("resolver.sh"), 0);
  useResolver("resolver.sh");
  profile.Settings.FtpEnabled = kTrue16;
  front.inputs.OfflineMode = true;

  pipeline->mnuRunAnalog_Click();
  // Offline, the click goes straight to the analyser.
  EXPECT_EQ(pipeline->RunningProgram(), RunPipeline::Analyser);
  ASSERT_TRUE(finish());
  EXPECT_EQ(download.downloads, 0);
  EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("resolver-ran.txt"))));
  EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("Report.html"))));
  EXPECT_EQ(position(QStringLiteral("Main=running external DNS resolver...")), -1);
  // Offline, the configuration reads the analyser's DNS cache only.
  EXPECT_TRUE(readText(folder.file(QStringLiteral("analog.cfg"))).contains("DNS READ"));
}

TEST_F(PipelineRun, AnExistingConfigurationIsUsedAsItWasEditedByHand) {
  // Creating the configuration alone completes within the click, so the full history can be
  // checked without finish().
  pipeline->mnuRunCreate_Click();
  EXPECT_EQ(front.history,
            (QStringList{"Main=creating Analog configuration file...", "Status=creating",
                         "RunTime= 0 min  0 sec", "Main=Analog configuration file created",
                         "Status=editing"}));
  QString cfg = readText(folder.file(QStringLiteral("analog.cfg")));
  ASSERT_TRUE(cfg.contains(QStringLiteral("OUTFILE ./Report.html\r\n")));
  // The hand edit changes the report name, so the report's file name shows which configuration the
  // run used.
  cfg.replace(QStringLiteral("OUTFILE ./Report.html"), QStringLiteral("OUTFILE ./HandEdited.html"));
  ASSERT_TRUE(writeText(folder.file(QStringLiteral("analog.cfg")), cfg.toLatin1()));

  pipeline->mnuRunCreateRun_Click();
  ASSERT_TRUE(finish());
  // Create-and-run leaves the existing analog.cfg byte for byte as edited.
  EXPECT_EQ(readText(folder.file(QStringLiteral("analog.cfg"))), cfg);
  EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("HandEdited.html"))));
  EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Report.html"))));
}

TEST_F(PipelineRun, AMissingResolverStopsTheRunBeforeTheAnalyser) {
  // qdns.exe is not in the program folder copy, so the check fails before anything starts.
  useResolver("qdns.exe", "/G analog.cfg");
  pipeline->mnuRunAnalog_Click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("External DNS resolver: qdns.exe not found - please ensure it is "
                           "installed (copied) into the Kestrum root dir!"));
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Kestrum error"));
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
  EXPECT_EQ(pipeline->RunningProgram(), RunPipeline::None);
  EXPECT_EQ(front.history.last(2),
            (QStringList{"Main=preparing to run Analog...", "Status=running"}));
  // Waits to show that no late end event, message or report follows.
  QTest::qWait(1500); // nothing was started, so nothing ends
  EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Report.html"))));
  EXPECT_EQ(messages.shown.size(), 1u);
}

// "Show result" survives a run whose analyser is missing: the report opens
// at the end of the next run that reaches the analyser.
TEST_F(PipelineRun, AMissingAnalyserKeepsTheShowResultWishForTheNextRun) {
  // Without the launcher, the Result click must fail before starting anything.
  ASSERT_TRUE(QFile::rename(folder.file(QStringLiteral("analog")),
                            folder.file(QStringLiteral("analog.away"))));
  pipeline->mnuRunResult_Click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("Analog logfile analyzer not found - please ensure it is installed "
                           "(copied) into the Kestrum root dir!"));
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Kestrum error"));
  EXPECT_EQ(pipeline->RunningProgram(), RunPipeline::None);
  EXPECT_EQ(QDir::currentPath(), startDir);
  EXPECT_TRUE(front.opened.isEmpty());

  ASSERT_TRUE(QFile::rename(folder.file(QStringLiteral("analog.away")),
                            folder.file(QStringLiteral("analog"))));
  // A plain Analog run still opens the report, because the earlier Result click's wish was kept.
  pipeline->mnuRunAnalog_Click();
  ASSERT_TRUE(finish());
  // The opened path is programDir followed by "./Report.html" as written, so programDir ends with
  // a separator.
  EXPECT_EQ(front.opened, QStringList{programDir() + QStringLiteral("./Report.html")});
  // The wish is cleared once it has been used.
  EXPECT_FALSE(pipeline->ShowResultAfterRun);
}

// A program file that is there but cannot be started is reported under the
// missing program's title, and no watch is armed.
TEST_F(PipelineRun, AProgramThatCannotBeStartedIsReportedAndNotWatched) {
  const struct {
    const char *resolver; // nullptr: the analyser itself cannot start
    const char *textStart;
  } cases[] = {{nullptr, "Analog logfile analyzer could not be started (not executable)"},
               {"resolver.sh", "External DNS resolver: resolver.sh could not be started"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.resolver ? c.resolver : "analog");
    messages.shown.clear();
    // In the resolver case the file is written first, so it exists when its permissions are
    // changed.
    const QString file = folder.file(QLatin1String(c.resolver ? c.resolver : "analog"));
    if (c.resolver) {
      useResolver(c.resolver);
      ASSERT_TRUE(writeText(file, "#!/bin/sh\n"));
    }
    // Owner read and write only, with no execute bit: the file is there but cannot be started. The
    // launcher stays this way into the second case, where only the resolver's message is expected
    // because the resolver step comes before the analyser.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    pipeline->mnuRunAnalog_Click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QLatin1String(c.textStart)))
        << qPrintable(messages.shown[0].text);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Kestrum error"));
    EXPECT_EQ(pipeline->RunningProgram(), RunPipeline::None);
    EXPECT_EQ(QDir::currentPath(), startDir);
  }
}

// A download that did not end well lets the analyser read the local logs,
// yet the run does not pass for a good one, and the old report stays.
TEST_F(PipelineRun, ADownloadThatFailedOrWasCancelledFailsTheRun) {
  profile.Settings.FtpEnabled = kTrue16;
  // A first good run sets the Succeeded baseline and the report that later failed runs must leave
  // as it is.
  pipeline->mnuRunAnalog_Click();
  ASSERT_TRUE(finish());
  ASSERT_EQ(pipeline->LastOutcome().state, RunOutcome::Succeeded);
  const QString report = folder.file(QStringLiteral("Report.html"));
  const QString oldReport = readText(report);

  const struct {
    DownloadResult result;
    const char *reason;
  } cases[] = {
      {{DownloadOutcome::Cancelled, {}}, "the download of the log files was cancelled"},
      {{DownloadOutcome::Failed, QStringLiteral("error: 530 - Login incorrect.")},
       "the download of the log files failed (error: 530 - Login incorrect.)"},
      {{DownloadOutcome::NotStarted, {}}, "the download of the log files failed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason);
    messages.shown.clear();
    // Each case runs to its end, yet the outcome is Failed with exactly one reason, which the
    // message box repeats after a fixed heading.
    download.result = c.result;
    pipeline->mnuRunAnalog_Click();
    ASSERT_TRUE(finish());
    EXPECT_EQ(pipeline->LastOutcome().state, RunOutcome::Failed);
    EXPECT_EQ(pipeline->LastOutcome().reasons, QStringList{QLatin1String(c.reason)});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("Analog run failed:\r\n") + QLatin1String(c.reason));
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Kestrum"));
    EXPECT_EQ(front.history.last(), QStringLiteral("Status=failed"));
    // The report is the same text as after the good run.
    EXPECT_EQ(readText(report), oldReport);
  }
}

// A program folder the run cannot write in is said before anything starts.
TEST_F(PipelineRun, AProgramFolderThatCannotBeWrittenIsNamed) {
  // ProgramDir names a path below a regular file, so nothing can be written there.
  front.inputs.ProgramDir = folder.file(QStringLiteral("SampleAccess.log")) + QLatin1Char('/');
  pipeline->mnuRunAnalog_Click();
  // Nothing was started, so the pipeline is idle right after the click.
  EXPECT_FALSE(pipeline->Busy());
  ASSERT_EQ(messages.shown.size(), 1u);
  // The message names the folder as given, followed by " (" and a reason.
  EXPECT_TRUE(messages.shown[0].text.startsWith(
      QStringLiteral("Analog run failed:\r\nKestrum cannot write in the program folder ") +
      front.inputs.ProgramDir + QStringLiteral(" (")))
      << qPrintable(messages.shown[0].text);
  EXPECT_EQ(pipeline->LastOutcome().state, RunOutcome::Failed);
}

TEST_F(PipelineRun, AnEndEventWithNothingWatchedIsAnError) {
  // Calls the end handler directly, with no program started and nothing watched.
  pipeline->Tellurix_CheckedAppEnd();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("An Error occured in running other applications"));
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("Error"));
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
  // No panel text is set for this error.
  EXPECT_TRUE(front.history.isEmpty());
}

} // namespace
} // namespace kestrum::testing
