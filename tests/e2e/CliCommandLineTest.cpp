// kestrum-cli's command lines as scripts write them: every command with its
// options in every order among its arguments, --opt=value, "--" before a
// file whose name starts with a dash, and the one-line reasons of usage
// errors with the command's usage.

#include "ProgramFolderCopy.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A command with its arguments (kept in their order) and options (each
// with its values), which may come in any order among the arguments.
// "{new}" stands for a file name not used before.
struct OrderCase {
  const char *name;
  const char *command;
  // Each QStringList is one argument group; every generated line keeps the argument groups in the
  // order listed here.
  std::vector<QStringList> arguments;
  // Each QStringList is an option with its values, moved as one group so values never part from
  // their option: in CfgPeriodBoxes, --period is always followed by its seven values.
  std::vector<QStringList> options;
  int exitCode;
  const char *outputHolds;           // on standard output, or standard error when exiting 1
  const char *configHolds = nullptr; // in analog.cfg afterwards
};

// Each case runs once per accepted order. RunReadsTheProfileNamed has five groups and one
// argument, so all 120 orders run. ImportForce has three groups, giving 6 permutations, of which 3
// keep site.cfg before {new}.
const OrderCase kOrderCases[] = {
    {"NewFromTemplate", "new", {{"{new}"}}, {{"--template", "Default"}}, 0, ""},
    {"NewFromTemplateEquals", "new", {{"{new}"}}, {{"--template=Default"}}, 0, ""},
    {"NewEmpty", "new", {{"{new}"}}, {{"--empty"}}, 0, ""},
    {"CfgPeriodBoxes",
     "cfg",
     {{"Good.Kestrum"}},
     {{"--offline"}, {"--period", "0", "25", "09", "01", "25", "09", "30"}},
     0,
     "analog.cfg",
     "FROM 250901\r\nTO 250930\r\n"},
    {"CfgCheckPeriodEquals",
     "cfg",
     {{"Good.Kestrum"}},
     {{"--check"}, {"--offline"}, {"--period=3"}},
     0,
     "",
     "FROM -00-00-30\r\n"},
    {"RunReadsTheProfileNamed",
     "run",
     {{"Missing.Kestrum"}},
     {{"--offline"}, {"--period", "3"}, {"--show"}, {"--no-wait"}},
     1,
     "Missing.Kestrum: no such profile file"},
    {"FetchTrust",
     "fetch",
     {{"Good.Kestrum"}},
     {{"--accept-certificate"}, {"--accept-host-key"}},
     1,
     "no FTP server in the profile"},
    {"ImportForce",
     "import",
     {{"site.cfg"}, {"{new}"}},
     {{"--force"}},
     0,
     "Commands mapped to profile fields: 1"},
};

// Lets googletest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const OrderCase &c, std::ostream *os) {
  *os << c.name;
}

// Every order of the groups that keeps the arguments in theirs.
std::vector<QStringList> everyOrder(const OrderCase &c) {
  // Starts sorted as 0, 1, 2 and so on, so that next_permutation below walks through every
  // permutation before returning false.
  std::vector<int> order; // below arguments.size(): an argument
  for (int i = 0; i < int(c.arguments.size() + c.options.size()); ++i)
    order.push_back(i);
  std::vector<QStringList> lines;
  do {
    // Argument indexes in the order this permutation places them; checked below to drop orders
    // that swap arguments.
    std::vector<int> argumentsSeen;
    QStringList line{QLatin1String(c.command)};
    for (const int i : order) {
      if (i < int(c.arguments.size())) {
        argumentsSeen.push_back(i);
        line += c.arguments[size_t(i)];
      } else {
        // Group indexes at or above the argument count map to options: with two arguments, index 2
        // is options[0].
        line += c.options[size_t(i) - c.arguments.size()];
      }
    }
    // For ImportForce the order 1, 0, 2 gives argumentsSeen 1, 0, which is not sorted; that line
    // would swap site.cfg and the new profile, so it is skipped.
    if (std::is_sorted(argumentsSeen.begin(), argumentsSeen.end()))
      lines.push_back(line);
  } while (std::next_permutation(order.begin(), order.end()));
  return lines;
}

// folder is a fixture member, so each test, and each parameter of CliOptionOrder, works in its own
// ProgramFolderCopy.
class CliCommandLine : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    const QString good = folder.file(QStringLiteral("Good.Kestrum"));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("Template/Default.Kestrum")), good));
    ASSERT_TRUE(QFile::copy(good, folder.file(QStringLiteral("--weird.Kestrum"))));
    // One HOSTNAME command, which ImportForce expects to be reported as one command mapped to a
    // profile field.
    ASSERT_TRUE(writeText(folder.file(QStringLiteral("site.cfg")), "HOSTNAME \"Example\"\r\n"));
  }
  ProgramFolderCopy folder;
};

class CliOptionOrder : public CliCommandLine, public testing::WithParamInterface<OrderCase> {};

TEST_P(CliOptionOrder, EveryOrderDoesTheSame) {
  const OrderCase &c = GetParam();
  // Numbers the new profile per order (New1.Kestrum, New2.Kestrum and so on), so new never finds a
  // file left by an earlier order in the same folder.
  int fresh = 0;
  for (QStringList line : everyOrder(c)) {
    const QString made = QStringLiteral("New%1.Kestrum").arg(++fresh);
    line.replaceInStrings(QStringLiteral("{new}"), made);
    const QString config = folder.file(QStringLiteral("analog.cfg"));
    // Removed before each run so configHolds is checked against what this command line wrote, not
    // against an earlier order's file.
    QFile::remove(config);
    SCOPED_TRACE(line.join(QLatin1Char(' ')).toStdString());

    const auto run = folder.cli(line);
    // ASSERT ends the test at the first order with the wrong exit code; the trace above names that
    // line.
    ASSERT_EQ(run.exitCode, c.exitCode) << qPrintable(run.err);
    EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(QLatin1String(c.outputHolds)))
        << qPrintable(run.out) << qPrintable(run.err);
    // Only lines where {new} was replaced should have made a file, so other commands skip this
    // check.
    if (line.contains(made)) {
      EXPECT_TRUE(QFile::exists(folder.file(made)));
    }
    if (c.configHolds) {
      EXPECT_TRUE(readText(config).contains(QLatin1String(c.configHolds)))
          << qPrintable(readText(config));
    }
  }
}

// Names each instance after its case, for example
// Commands/CliOptionOrder.EveryOrderDoesTheSame/NewEmpty.
INSTANTIATE_TEST_SUITE_P(Commands, CliOptionOrder, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(CliCommandLine, AnswersEachCommandLine) {
  const struct {
    QStringList args;
    int exitCode;
    const char *firstLine; // of standard output (exit 0) or standard error
    const char *usageOf;   // the usage that follows a usage error ("" the full one)
  } cases[] = {
      // "--" before a file whose name starts with a dash.
      {{"dump", "--", "--weird.Kestrum"}, 0, "Signature=", nullptr},
      {{"cfg", "--offline", "--", "--weird.Kestrum"}, 0, "", nullptr},
      {{"dump", "--", "--help"}, 1, "kestrum-cli: --help: no such profile file", nullptr},
      // --help and --version anywhere.
      {{"cfg", "Good.Kestrum", "--help"},
       0,
       "Usage: kestrum-cli cfg PROFILE [--offline] [--check] [--period N [FD FM FY TD TM TY]]",
       nullptr},
      {{"cfg", "--bogus", "--help"}, 0, "Usage: kestrum-cli cfg PROFILE", nullptr},
      {{"dump", "--version"}, 0, "kestrum-cli ", nullptr},
      {{"--version", "dump"}, 0, "kestrum-cli ", nullptr},
      {{"frobnicate", "--help"}, 0, "Usage: kestrum-cli COMMAND [ARGUMENT...]", nullptr},
      // Usage errors: one line naming what is wrong, then the usage.
      {{"cfg", "Good.Kestrum", "--bogus"}, 2, "kestrum-cli: unknown option --bogus", "cfg"},
      {{"dump", "--weird.Kestrum"}, 2, "kestrum-cli: unknown option --weird.Kestrum", "dump"},
      {{"cfg", "--offline=yes", "Good.Kestrum"}, 2, "kestrum-cli: --offline takes no value", "cfg"},
      {{"run", "Good.Kestrum", "--period"}, 2, "kestrum-cli: --period needs a value", "run"},
      {{"cfg", "Good.Kestrum", "--period", "0", "25", "09"},
       2,
       "kestrum-cli: unexpected argument 25",
       "cfg"},
      {{"cfg", "--offline"}, 2, "kestrum-cli: missing argument PROFILE", "cfg"},
      {{"import", "site.cfg"}, 2, "kestrum-cli: missing argument PROFILE", "import"},
      {{"set", "Good.Kestrum"}, 2, "kestrum-cli: missing argument Name=value", "set"},
      {{"dump", "Good.Kestrum", "x"}, 2, "kestrum-cli: unexpected argument x", "dump"},
      {{"new", "--", "New.Kestrum", "--template", "Default"},
       2,
       "kestrum-cli: unexpected argument --template",
       "new"},
      {{"new", "New.Kestrum", "--empty", "--template", "Default"},
       2,
       "kestrum-cli: --template and --empty exclude each other",
       "new"},
      {{"help", "dump", "set"}, 2, "kestrum-cli: unexpected argument set", "help"},
      {{"--bogus"}, 2, "kestrum-cli: unknown option --bogus", ""},
      {{}, 2, "kestrum-cli: missing argument COMMAND", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    const auto run = folder.cli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(run.err);
    // split always yields at least one element (an empty one for empty output), so lines[0] exists
    // and an empty firstLine matches anything.
    const QStringList lines = (c.exitCode == 0 ? run.out : run.err).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines[0].startsWith(QLatin1String(c.firstLine))) << qPrintable(lines[0]);
    if (c.usageOf) {
      // The trailing space keeps "Usage: kestrum-cli cfg" from matching a longer command name; an
      // empty usageOf expects the general usage line.
      const QString usage = *c.usageOf ? QStringLiteral("Usage: kestrum-cli %1 ").arg(c.usageOf)
                                       : QStringLiteral("Usage: kestrum-cli COMMAND ");
      // value(1) yields an empty string when there is no second line, so a missing usage line
      // fails the check instead of reading past the list.
      EXPECT_TRUE(lines.value(1).startsWith(usage)) << qPrintable(run.err);
      EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
    }
  }
  // Both new cases naming New.Kestrum are usage errors, so no order of their options may have
  // created the file.
  EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("New.Kestrum"))));
}

} // namespace
