// The shared command-line layer: options anywhere, --opt=value, "--",
// negative numbers as arguments, the --period boxes, and the one-line
// reasons of usage errors.

#include "platform/CommandLineOptions.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

// Shaped like kestrum-cli's cfg and new commands and like kestrum-dns.
const CommandLineDeclaration kCfg = {{{"PROFILE"}},
                                     {{"offline"},
                                      {"check"},
                                      {.name = "period",
                                       .valueName = "N",
                                       .extraValues = 6,
                                       .extraValuesName = "FD FM FY TD TM TY"}}};
// orPrevious joins --empty to --template as alternatives: the synopsis shows them as "--template
// NAME | --empty" and giving both is an error.
const CommandLineDeclaration kNew = {{{"PROFILE"}},
                                     {{"template", "NAME"}, {.name = "empty", .orPrevious = true}}};
// No arguments; --config and --threads also answer to -g and -t, the short letter coming after an
// empty description.
const CommandLineDeclaration kDns = {
    {}, {{"config", "FILE", "", 'g'}, {"threads", "N", "", 't'}, {"timeout", "MS"}}};
// COMMAND takes every remaining argument, so "call f -2.5" yields three arguments.
const CommandLineDeclaration kHost = {{{"COMMAND", Arity::OneOrMore}}, {{"design-mode"}}};

// What a parse found, in one comparable line: the error, or the arguments
// and every given option with its values.
std::string outcome(const CommandLineDeclaration &declaration, const QStringList &args) {
  // Help and version are checked before ok(), so "--help" wins even beside an unknown option.
  const ParsedCommandLine parsed = ParseCommandLine(declaration, args);
  if (parsed.helpRequested())
    return "help";
  if (parsed.versionRequested())
    return "version";
  if (!parsed.ok())
    return "error: " + parsed.error().toStdString();
  // Arguments are comma-joined; with none the line starts "args=", as the kDns cases expect.
  QStringList parts{QLatin1String("args=") + parsed.arguments().join(QLatin1Char(','))};
  // Options are listed in declaration order, not command-line order, which lets every ordering of
  // the same words give one string; a flag prints as "offline=".
  for (const OptionDeclaration &option : declaration.options)
    if (parsed.isSet(option.name))
      parts << QLatin1String(option.name) + QLatin1Char('=') +
                   parsed.values(option.name).join(QLatin1Char(','));
  return parts.join(QLatin1Char(' ')).toStdString();
}

// Every order of the groups of words (a group is an option with its
// values, or an argument) gives the same outcome.
void expectSameInEveryOrder(const CommandLineDeclaration &declaration,
                            std::vector<QStringList> groups, const std::string &expected) {
  // next_permutation only steps to lexicographically greater orders, so sorting first makes the
  // loop visit all of them: 4 groups give 24 command lines.
  std::sort(groups.begin(), groups.end());
  do {
    QStringList args;
    // Whole groups are permuted, so an option's values always follow it.
    for (const QStringList &group : groups)
      args += group;
    EXPECT_EQ(outcome(declaration, args), expected) << args.join(' ').toStdString();
  } while (std::next_permutation(groups.begin(), groups.end()));
}

TEST(CommandLineOptions, OptionsMayStandAnywhere) {
  expectSameInEveryOrder(kCfg, {{"P"}, {"--offline"}, {"--check"}, {"--period", "3"}},
                         "args=P offline= check= period=3");
  expectSameInEveryOrder(kCfg, {{"P"}, {"--check"}, {"--period=3"}}, "args=P check= period=3");
  // N followed by exactly six boxes, seven values in all.
  expectSameInEveryOrder(
      kCfg, {{"P"}, {"--offline"}, {"--period", "0", "25", "09", "01", "25", "09", "30"}},
      "args=P offline= period=0,25,09,01,25,09,30");
  expectSameInEveryOrder(kNew, {{"P"}, {"--template", "Shop"}}, "args=P template=Shop");
  expectSameInEveryOrder(kDns, {{"-g", "a.cfg"}, {"--threads=8"}, {"--timeout", "300"}},
                         "args= config=a.cfg threads=8 timeout=300");
  expectSameInEveryOrder(kHost, {{"get"}, {"--design-mode"}}, "args=get design-mode=");
}

// Each case names its declaration, the words and the expected outcome line; "-t -3" shows a value
// is taken as the next word even when it starts with a dash.
TEST(CommandLineOptions, ReadsValuesAndArgumentsAsWritten) {
  const struct {
    const CommandLineDeclaration &declaration;
    QStringList args;
    const char *expected;
  } cases[] = {
      {kNew, {"P", "--template=Shop"}, "args=P template=Shop"},
      {kNew, {"P", "--template="}, "args=P template="},
      {kNew, {"P", "--template", "a=b"}, "args=P template=a=b"},
      {kNew, {"P", "--template=a=b"}, "args=P template=a=b"},
      // The value is the next word whatever it looks like.
      {kNew, {"P", "--template", "--empty"}, "args=P template=--empty"},
      {kNew, {"P", "--template", "Shop", "--template", "Blog"}, "args=P template=Blog"},
      // "--" ends the options.
      {kNew, {"--", "--weird-name"}, "args=--weird-name"},
      {kNew, {"--template", "Shop", "--", "--empty"}, "args=--empty template=Shop"},
      {kNew, {"--", "--"}, "args=--"},
      {kHost, {"call", "f", "--", "--help"}, "args=call,f,--help"},
      // A dash without a letter after it starts an argument.
      {kHost, {"let", "X", "-1"}, "args=let,X,-1"},
      {kHost, {"call", "f", "-2.5", "-", "-00-01"}, "args=call,f,-2.5,-,-00-01"},
      {kHost, {"let", "X", ""}, "args=let,X,"},
      {kDns, {"-t", "-3"}, "args= threads=-3"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(outcome(c.declaration, c.args), c.expected) << c.args.join(' ').toStdString();
}

// --period N takes the six boxes exactly when six more words follow and
// none of them starts with "--"; otherwise N alone.
TEST(CommandLineOptions, PeriodTakesSixBoxesOnlyWhenSixWordsWithoutDoubleDashFollow) {
  // "--period 0 25 09" has only two words after N, so N stands alone and 25 becomes a second
  // argument; "--period 0 a b c d e P" has six words with no "--", so P is taken as a box and
  // PROFILE is missing.
  const struct {
    QStringList args;
    const char *expected;
  } cases[] = {
      {{"P", "--period", "1", "26", "09", "05:1200", "-00-00-00", "", ""},
       "args=P period=1,26,09,05:1200,-00-00-00,,"},
      {{"--period", "0", "25", "09", "01", "25", "09", "30", "P"},
       "args=P period=0,25,09,01,25,09,30"},
      {{"--period=0", "25", "09", "01", "25", "09", "30", "P"},
       "args=P period=0,25,09,01,25,09,30"},
      {{"--period", "3", "P"}, "args=P period=3"},
      {{"--period", "3", "P", "--offline"}, "args=P offline= period=3"},
      {{"P", "--period", "0", "a", "b", "c", "d", "e", "--offline"},
       "error: unexpected argument a"},
      {{"P", "--period", "0", "a", "b", "c", "d", "e", "--", "f"}, "error: unexpected argument a"},
      {{"P", "--period", "0", "25", "09"}, "error: unexpected argument 25"},
      {{"--period", "0", "a", "b", "c", "d", "e", "P"}, "error: missing argument PROFILE"},
      {{"P", "--period"}, "error: --period needs a value"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(outcome(kCfg, c.args), c.expected) << c.args.join(' ').toStdString();
}

// Each usage error is one line naming the offending word or option, such as the first surplus
// argument.
TEST(CommandLineOptions, NamesWhatDoesNotFitInOneLine) {
  const struct {
    const CommandLineDeclaration &declaration;
    QStringList args;
    const char *expected;
  } cases[] = {
      {kCfg, {"P", "--bogus"}, "error: unknown option --bogus"},
      {kCfg, {"--bogus=1", "P"}, "error: unknown option --bogus"},
      {kCfg, {"P", "-x"}, "error: unknown option -x"},
      {kCfg, {"P", "-offline"}, "error: unknown option -offline"},
      {kCfg, {"P", "--offline=yes"}, "error: --offline takes no value"},
      {kCfg, {}, "error: missing argument PROFILE"},
      {kCfg, {"--offline"}, "error: missing argument PROFILE"},
      {kCfg, {"P", "Q"}, "error: unexpected argument Q"},
      {kNew, {"P", "--template"}, "error: --template needs a value"},
      {kNew,
       {"P", "--template", "Shop", "--empty"},
       "error: --template and --empty exclude each other"},
      {kNew, {"--", "P", "--template", "Shop"}, "error: unexpected argument --template"},
      {kDns, {"-g"}, "error: -g needs a value"},
      {kDns, {"/X"}, "error: unexpected argument /X"},
      {kHost, {}, "error: missing argument COMMAND"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(outcome(c.declaration, c.args), c.expected) << c.args.join(' ').toStdString();
}

// Since outcome() tests help first, "--version --help" giving "version" means the parser flags
// only the first of the two; after "--" both are plain arguments.
TEST(CommandLineOptions, HelpAndVersionWinAnywhereBeforeDoubleDash) {
  const struct {
    QStringList args;
    const char *expected;
  } cases[] = {
      {{"--help"}, "help"},
      {{"P", "--help"}, "help"},
      {{"P", "--bogus", "--help"}, "help"},
      {{"P", "Q", "R", "--version"}, "version"},
      {{"--version", "--help"}, "version"},
      {{"--", "--help"}, "args=--help"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(outcome(kCfg, c.args), c.expected) << c.args.join(' ').toStdString();
}

TEST(CommandLineOptions, SynopsisAndOptionListComeFromTheDeclaration) {
  EXPECT_EQ(Synopsis(kCfg), "PROFILE [--offline] [--check] [--period N [FD FM FY TD TM TY]]");
  EXPECT_EQ(Synopsis(kNew), "PROFILE [--template NAME | --empty]");
  // Optional shows as [B] and Any as [C...]; a third field on an argument replaces its whole
  // synopsis text.
  EXPECT_EQ(Synopsis({{{"A"}, {"B", Arity::Optional}, {"C", Arity::Any}}, {}}), "A [B] [C...]");
  EXPECT_EQ(Synopsis({{{"X", Arity::OneOrMore, "X=v... | @FILE..."}}, {}}), "X=v... | @FILE...");
  const CommandLineDeclaration described = {
      {}, {{"config", "FILE", "the command file", 'g'}, {"tries", "N", "tries per address"}}};
  // The left column is padded to the widest entry, "-g, --config FILE" at 17 characters, then two
  // spaces, so both descriptions start at one column.
  EXPECT_EQ(OptionList(described), "  -g, --config FILE  the command file\n"
                                   "  --tries N          tries per address\n");
  // A declaration without options gives an empty list.
  EXPECT_EQ(OptionList({{{"A"}}, {}}), "");
}

} // namespace
} // namespace kestrum
