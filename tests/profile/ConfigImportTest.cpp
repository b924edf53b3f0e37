/*
 * Tests the import of analog.cfg command files into a Profile, checked against the writer MakeCFG.
 * Random profiles and the bundled templates are written, imported and written again; the import
 * must give back the fields the writer wrote, and the second file must match the first. Further
 * tests cover the command reader's syntax (quotes, parentheses, comments, backslash
 * continuations), how single commands map onto fields or stay as OtherCommands text, and how bad
 * input, oversized files, deep includes and full lists are reported. In the round trip, written()
 * clears the fields the writer does not write, RandomProfiles draws only profiles the writer can
 * express, and dumpDifference names the DumpProfile lines that differ.
 */
#include "profile/ConfigImport.h"
#include "TestFiles.h"
#include "profile/ConfigKeywords.h"
#include "profile/ConfigWriter.h"
#include "profile/ListKeywords.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

using namespace kestrum;
using namespace kestrum::test;

namespace {

using S = ProfileSettings;

// Any message the writer tries to show fails the test, since a round trip should need no answer
// from a user; Ok is still returned so the write goes on.
class NoMessages : public Messages {
public:
  MessageAnswer show(const QString &text, MessageIcon, const QString &, MessageButtons) override {
    ADD_FAILURE() << "message shown: " << qPrintable(text);
    return MessageAnswer::Ok;
  }
};

// Fixed inputs with a set date and time, so every MakeCFG call in this file gets the same inputs;
// makeCfg fills in ProgramDir for each call.
const ConfigInputs kInputs{QString(), false, QString(), QDateTime(QDate(2026, 1, 2), QTime(3, 4))};

// ProgramDir needs its trailing slash, as the file is read from dir + "/analog.cfg"; a failed
// write is recorded as a failure, but the read still happens.
QByteArray makeCfg(const Profile &p, const QString &dir) {
  NoMessages messages;
  ConfigInputs inputs = kInputs;
  inputs.ProgramDir = dir + QLatin1Char('/');
  EXPECT_TRUE(MakeCFG(p, inputs, messages).ok());
  return readAll(dir + QStringLiteral("/analog.cfg"));
}

// An unknown name stops only this helper, since ASSERT returns from the function it is in. The
// last branch covers both I16 and Bool16 fields, which are stored through i16.
void clearField(S &s, std::string_view name) {
  const FieldInfo *f = findProfileField(name);
  ASSERT_NE(f, nullptr) << name;
  if (f->type == FieldType::String)
    f->string(s).clear();
  else if (f->type == FieldType::I32)
    f->i32(s) = 0;
  else
    f->i16(s) = 0;
}

// The profile as analog.cfg shows it: every field the writer does not write
// for the profile `by` is cleared.
Profile written(Profile p, const Profile &by) {
  // s is the copy being cleared; b decides what the writer wrote. The two differ when an imported
  // profile is cleared under the original's conditions.
  S &s = p.Settings;
  const S &b = by.Settings;
  // Never written: file bookkeeping, FTP, the external resolver, the run
  // dialog's period (written through TimeSpecs, which is not the profile's),
  // the analyser window switch and SearchConvert.
  for (std::string_view name :
       {"Signature",         "FormatVersion",  "ProfileDir",        "ShowAnalogWindow",
        "FtpEnabled",        "FtpServer",      "FtpRemoteDir",      "FtpPassword",
        "FtpUser",           "FtpProxy",       "FtpUseProxy",       "FtpDeleteAfterDownload",
        "FtpPort",           "FtpTimeout",     "FtpOverwriteLocal", "FtpRemoteFiles",
        "FtpShowDownloaded", "ReservedInt",    "SearchConvert",     "PeriodOption",
        "FromYear",          "FromMonth",      "FromDay",           "ToYear",
        "ToMonth",           "ToDay",          "UseExternalDns",    "ExternalDnsProgram",
        "ExternalDnsParams", "ShowExternalDns"})
    clearField(s, name);
  // The reserved list is never written, so it is emptied on both sides of the comparison.
  p.ReservedList.fill({});
  // Written only under a condition.
  if (b.DebugOn != kTrue16)
    for (const cfg::LetterSwitch &l : cfg::kDebugLetters)
      if (l.field)
        s.*l.field = 0;
  // As with DEBUG above, warning letters count only while WarningsOn is true; entries with no
  // field are skipped.
  if (b.WarningsOn != kTrue16)
    for (const cfg::LetterSwitch &l : cfg::kWarningLetters)
      if (l.field)
        s.*l.field = 0;
  // ErrLineLength is compared only when the profile names an error file.
  if (b.ErrFile.isEmpty())
    s.ErrLineLength = 0;
  // Without LogTypeOverride, none of the four log format fields is compared.
  if (b.LogTypeOverride != kTrue16)
    s.LogFormat = s.DefaultLogFormat = s.ApacheLogFormat = s.ApacheDefaultLogFormat = QString();
  // With the external resolver on, DnsMode is left out of the comparison.
  if (b.UseExternalDns == kTrue16)
    s.DnsMode.clear();
  // A non-empty TimeCols replaces the separate time column fields, so they are cleared; the next
  // two blocks do the same for AllGraph over the graph fields and AllBack over the backwards
  // switches.
  if (!b.TimeCols.isEmpty())
    for (const cfg::StringCommand &c : cfg::kTimeCols)
      (s.*c.field).clear();
  if (!b.AllGraph.isEmpty())
    for (const cfg::StringCommand &c : cfg::kGraphs)
      (s.*c.field).clear();
  if (b.AllBack == kTrue16)
    for (const cfg::SwitchCommand &c : cfg::kBackwards)
      s.*c.field = 0;
  return p;
}

// Random profiles of what the writer can express. Left out: line breaks in
// values (they end the command line), values that start with a quote or a
// parenthesis or hold all of ", ' and ) (taken as the user's own enclosure,
// or impossible to enclose), switches holding other values than -1 and 0,
// and tree levels outside 0 to 5 (browser 0 to 2), which the writer cannot
// write as a level.
class RandomProfiles {
public:
  // A fixed seed makes the sequence repeatable; the random test prints it, with the profile's
  // index, on the first failure.
  explicit RandomProfiles(unsigned seed) : rng_(seed) {}

  // Every field first gets a value that fits its type: strings are empty one time in four, and
  // Bool16 fields are kTrue16 or kFalse16 with even odds. Tree levels, the two lists and
  // OtherCommands are then set within what the writer can write.
  Profile next() {
    Profile p;
    for (const FieldInfo &f : profileFields()) {
      switch (f.type) {
      case FieldType::String: f.string(p.Settings) = oneIn(4) ? QString() : value(); break;
      case FieldType::I32: f.i32(p.Settings) = number(); break;
      case FieldType::Bool16: f.i16(p.Settings) = oneIn(2) ? kTrue16 : kFalse16; break;
      case FieldType::I16: f.i16(p.Settings) = int16_t(number()); break;
      }
    }
    p.Settings.DirTreeLevel = pick(0, 5);
    p.Settings.DomainTreeLevel = pick(0, 5);
    p.Settings.BrowserTreeLevel = pick(0, 2);
    fillList(p.Aliases, aliasKeywords(), 2);
    fillList(p.Excludes, inclusionKeywords(), 1);
    QStringList other;
    for (int i = pick(0, 3); i > 0; --i)
      other.append(kOtherLines[pick(0, std::size(kOtherLines) - 1)]);
    // Joined with CRLF, the separator the import uses for kept lines, as "NOROBOTS
    // yes\r\nASCIIPAGEWIDTH wide" shows in MapsCommandsOntoFields.
    p.Settings.OtherCommands = other.join(QStringLiteral("\r\n"));
    return p;
  }

private:
  // Lines that may map onto no field and so come back in OtherCommands, such as a LOGFILE with a
  // prefix, a two-word HOSTNAME, DEBUG +C or NOROBOTS with a word other than on or off.
  static constexpr const char *kOtherLines[] = {
      "ROBOTINCLUDE Googlebot*",
      "SEARCHENGINE http://*search.example/* q",
      "TYPEALIAS .gz .gz \"Compressed file\"",
      "HOSTNAME two words",
      "LOGFILE other.log http://prefix.example",
      "DEBUG +C",
      "NOROBOTS maybe",
  };

  // Both ends are included: pick(0, 5) gives one of six values.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool oneIn(int n) { return pick(1, n) == 1; }

  // Edge values come often: 0, INT32_MIN and INT32_MAX each one time in five, otherwise any value
  // from -100000 to 100000.
  int32_t number() {
    switch (pick(0, 4)) {
    case 0: return 0;
    case 1: return std::numeric_limits<int32_t>::min();
    case 2: return std::numeric_limits<int32_t>::max();
    default: return pick(-100000, 100000);
    }
  }

  // Draws 1 to 12 characters from a pool with quotes, parentheses, a tab, a backslash and
  // characters outside ASCII, and draws again until the rules in the class comment hold. For
  // example, "'ab" starts with a quote and "a\"b'c)" holds all three closers, so both are drawn
  // again.
  QString value() {
    static const QString pool = QStringLiteral("abcXYZ019 ,.-_/*%:;=#\\\t\"'()\u00e9\u00fc\u20ac");
    for (;;) {
      QString v;
      for (int n = pick(1, 12); n > 0; --n)
        v += pool[pick(0, int(pool.size()) - 1)];
      const bool enclosureStart = v.startsWith(u'"') || v.startsWith(u'\'') || v.startsWith(u'(');
      const bool cannotEnclose = v.contains(u'"') && v.contains(u'\'') && v.contains(u')');
      if (!enclosureStart && !cannotEnclose)
        return v;
    }
  }

  // List arguments: 1 to 8 characters with wildcards and dots, but no spaces or quotes, so each
  // stays one word.
  QString word() {
    static const QString pool = QStringLiteral("abz09*./?");
    QString w;
    for (int n = pick(1, 8); n > 0; --n)
      w += pool[pick(0, int(pool.size()) - 1)];
    return w;
  }

  // pick(0, 4) - 1 runs i from -1 to 3, so 0 to 4 entries fill list[0] upward with no gaps. Each
  // entry is a random keyword, lower-cased one time in three, followed by `words` arguments, each
  // of which is the quoted "a b" one time in four.
  void fillList(std::array<ListEntry, kListSize> &list, std::span<const char *const> keywords,
                int words) {
    for (int i = pick(0, 4) - 1; i >= 0; --i) {
      QString line = QString::fromLatin1(keywords[pick(0, int(keywords.size()) - 1)]);
      if (oneIn(3))
        line = line.toLower();
      for (int w = 0; w < words; ++w)
        line += QLatin1Char(' ') + (oneIn(4) ? QStringLiteral("\"a b\"") : word());
      list[i].Text = line;
    }
  }

  std::mt19937 rng_;
};

// Lists the dump lines found on one side only, so a failure shows just the fields that differ
// rather than two whole profiles.
QString dumpDifference(const Profile &expected, const Profile &actual) {
  const QStringList e = DumpProfile(expected), a = DumpProfile(actual);
  QString out;
  for (const QString &line : e)
    if (!a.contains(line))
      out += QStringLiteral("\n  expected ") + line;
  for (const QString &line : a)
    if (!e.contains(line))
      out += QStringLiteral("\n  imported ") + line;
  return out;
}

// import(MakeCFG(p)) gives back p's written fields, and MakeCFG of the
// import is the same file again.
void expectRoundTrip(const Profile &p, const Profile &templateProfile, const std::string &what) {
  // Each write gets its own folder, so the second analog.cfg never overwrites the first.
  QTemporaryDir first, second;
  const QByteArray cfg = makeCfg(p, first.path());
  Profile imported;
  ImportSummary summary;
  ASSERT_TRUE(
      ImportAnalogConfig(first.filePath("analog.cfg"), templateProfile, imported, summary).ok());
  EXPECT_TRUE(summary.problems.isEmpty())
      << what << ": " << qPrintable(summary.problems.join('\n'));
  // Both sides are cleared under p's conditions, since the writer chose what to write from p.
  EXPECT_TRUE(written(imported, p) == written(p, p))
      << what << ":" << qPrintable(dumpDifference(written(p, p), written(imported, p)));
  // Compared as text, so a failure prints both files.
  EXPECT_EQ(QString::fromLatin1(makeCfg(imported, second.path())), QString::fromLatin1(cfg))
      << what;
}

// Reads a template from the built program folder; a read failure is recorded and the profile comes
// back as far as it was read.
Profile builtTemplate(const QString &name) {
  Profile p;
  EXPECT_TRUE(
      ReadProfileFile(QStringLiteral(KESTRUM_PROGRAM_DIR_BUILT "Template/") + name, p).ok());
  return p;
}

// 300 profiles from one seed; the first profile with a failure stops the test, which names the
// seed and index so the same profile can be drawn again.
TEST(ConfigImport, RandomProfilesSurviveWriteAndImport) {
  const unsigned seed = 20261210;
  RandomProfiles profiles(seed);
  const Profile defaultTemplate = builtTemplate(QStringLiteral("Default.Kestrum"));
  for (int i = 0; i < 300; ++i) {
    expectRoundTrip(profiles.next(), defaultTemplate, "profile " + std::to_string(i));
    if (HasFailure())
      FAIL() << "seed " << seed << ", profile " << i;
  }
}

// Each template is both the profile written and the template it is imported against.
TEST(ConfigImport, BundledTemplatesSurviveWriteAndImport) {
  const QDir dir(QStringLiteral(KESTRUM_PROGRAM_DIR_BUILT "Template"));
  const QStringList names = dir.entryList({QStringLiteral("*.Kestrum")}, QDir::Files);
  ASSERT_FALSE(names.isEmpty());
  for (const QString &name : names)
    expectRoundTrip(builtTemplate(name), builtTemplate(name), name.toStdString());
}

// The analyser's command syntax: one line each, the name and arguments read.
struct ReaderCase {
  const char *text;
  const char *name;
  QStringList arguments;
};

TEST(CommandReader, ReadsTheAnalysersSyntax) {
  // Names come back in upper case. A # outside quotes starts a comment, but a quoted "#" is kept.
  // Single quotes can hold double quotes, and parentheses can hold both. A backslash and a line
  // break join "ab" and "cd". Tabs separate arguments. A command may have none. A backslash before
  // the closing quote of DNSFILE stays in the argument.
  const ReaderCase cases[] = {
      {"hostname \"My Site\"   # the site", "HOSTNAME", {"My Site"}},
      {"  LogFile 'web \"logs\"/a.log'", "LOGFILE", {"web \"logs\"/a.log"}},
      {"APACHELOGFORMAT (%h \"%r\" '%u')", "APACHELOGFORMAT", {"%h \"%r\" '%u'"}},
      {"REPORTORDER ab\\\r\ncd", "REPORTORDER", {"abcd"}},
      {"MARKCHAR \"#\"", "MARKCHAR", {"#"}},
      {"FILEALIAS\t/a.html  /b.html#moved", "FILEALIAS", {"/a.html", "/b.html"}},
      {"GOTOS", "GOTOS", {}},
      {"DNSFILE \"C:\\dns\\\"", "DNSFILE", {"C:\\dns\\"}},
  };
  for (const ReaderCase &c : cases) {
    CommandFile file;
    ReadCommandText(QString::fromLatin1(c.text), QStringLiteral("x.cfg"), file);
    ASSERT_EQ(file.lines.size(), 1) << c.text;
    EXPECT_EQ(file.lines[0].kind, CommandLine::Command) << c.text;
    EXPECT_EQ(file.lines[0].name, QLatin1String(c.name)) << c.text;
    EXPECT_EQ(file.lines[0].arguments, c.arguments) << c.text;
  }
}

TEST(CommandReader, ACommentIsNeverContinued) {
  CommandFile file;
  ReadCommandText(QStringLiteral("# ends in a backslash \\\nHOSTNAME x\n\n  \n"),
                  QStringLiteral("x.cfg"), file);
  ASSERT_EQ(file.lines.size(), 2);
  EXPECT_EQ(file.lines[0].kind, CommandLine::Comment);
  EXPECT_EQ(file.lines[1].name, QStringLiteral("HOSTNAME"));
  EXPECT_EQ(file.lines[1].line, 2);
  EXPECT_EQ(file.blankLines, 2);
}

// A trailing backslash joins the next line whatever it holds; a long run of
// continuations is read in linear time.
TEST(CommandReader, ContinuationsEndAsTheAnalyserJoinsThem) {
  struct Case {
    QString text;
    int lines;
    int blankLines;
    const char *name; // of the last line read
  };
  // One HOSTNAME line followed by 200,000 continuations, all joined into a single command; the
  // 5-second cap catches joining that grows faster than linearly.
  const QString longRun =
      QStringLiteral("HOSTNAME a\\\n") + QStringLiteral("x\\\n").repeated(200000);
  // First case: the backslash joins the next, empty line and gives one blank line. Second: the
  // spaces join the comment line, and that comment's own backslash joins nothing, so HOSTNAME
  // follows as a second line.
  const Case cases[] = {
      {QStringLiteral("\\\n\nHOSTNAME x\n"), 1, 1, "HOSTNAME"}, // joined to a blank line
      {QStringLiteral("  \\\n# not continued \\\nHOSTNAME x\n"), 2, 0, "HOSTNAME"},
      {longRun + QStringLiteral("\nLOGFILE b\n"), 2, 0, "LOGFILE"},
  };
  QElapsedTimer timer;
  timer.start();
  for (const Case &c : cases) {
    CommandFile file;
    ASSERT_TRUE(ReadCommandText(c.text, QStringLiteral("x.cfg"), file).ok());
    ASSERT_EQ(file.lines.size(), c.lines) << qPrintable(c.text.left(40));
    EXPECT_EQ(file.blankLines, c.blankLines) << qPrintable(c.text.left(40));
    EXPECT_EQ(file.lines.last().name, QLatin1String(c.name)) << qPrintable(c.text.left(40));
  }
  EXPECT_LT(timer.elapsed(), 5000) << "200,000 continuations";
}

// What single commands do to the profile, and what is kept as written.
struct MappingCase {
  const char *lines;
  QStringList fields; // as DumpProfile shows them
  const char *kept;   // OtherCommands afterwards
};

TEST(ConfigImport, MapsCommandsOntoFields) {
  const MappingCase cases[] = {
      {"DAILYSUM OFF\nhourlyrep on", {"ReportOn4=False", "ReportOn5=True"}, ""},
      {"DAYREPCOLS RPB\nBROWSUMSORTBY PAGES\nQUARTERREPROWS 7",
       {"FullDayCols=RPB", "BrowSortBy=PAGES", "QuarterRows=7"},
       ""},
      {"PLAINPAGEWIDTH 90", {"AsciiPageWidth=90"}, ""},
      {"DEBUG ON", {"DebugOn=True", "DebugFiles=True", "DebugNoDomainHosts=True"}, ""},
      {"DEBUG CES",
       {"DebugOn=True", "DebugCorrupt=True", "DebugSummary=True", "DebugDns=False"},
       ""},
      {"WARNINGS OFF", {"WarningsOn=False"}, ""},
      {"WARNINGS", {"WarningsOn=True", "WarnInvalidConfig=False"}, ""},
      {"DEBUG +C", {}, "DEBUG +C"},
      {"SUBDIR /*/*/\nSUBDOMAIN *.*.*\nSUBBROW */*.*",
       {"DirTreeLevel=2", "DomainTreeLevel=2", "BrowserTreeLevel=2"},
       ""},
      {"SUBDIR /images/*", {"DirTreeLevel=0"}, "SUBDIR /images/*"},
      {"FROM 250901\nTO 251231",
       {"PeriodOption=0", "FromYear=25", "FromMonth=09", "FromDay=01", "ToMonth=12"},
       ""},
      {"FROM -00-00-07\nTO -00-00-00", {"PeriodOption=1", "FromDay=-07", "ToYear=-00"}, ""},
      {"FROM 20250901", {}, "FROM 20250901"},
      {"LOGFILE a.log\nlogfile 'b c.log'", {"LogFile=a.log,b c.log"}, ""},
      {"LOGFILE a.log http://prefix/", {"LogFile="}, "LOGFILE a.log http://prefix/"},
      {"HOSTNAME first\nHOSTNAME second", {"HostName=second"}, ""},
      {"HOSTNAME two words", {"HostName=www.example.com"}, "HOSTNAME two words"},
      {"APACHELOGFORMAT (%h %r)", {"LogTypeOverride=True", "ApacheLogFormat=%h %r"}, ""},
      {"NOROBOTS yes\nASCIIPAGEWIDTH wide",
       {"NoRobots=True", "AsciiPageWidth=76"},
       "NOROBOTS yes\r\nASCIIPAGEWIDTH wide"},
      {"hostexclude *.example.com # robots\nFILEALIAS /a /b",
       {"Excludes[0]=hostexclude *.example.com # robots", "Aliases[0]=FILEALIAS /a /b"},
       ""},
      {"SEARCHENGINE http://*x/* q\nUNKNOWNCOMMAND x",
       {},
       "SEARCHENGINE http://*x/* q\r\n"
       "UNKNOWNCOMMAND x"},
      {"# Settings from My site\n# Logfile type overriding",
       {"ProfileName=My site", "LogTypeOverride=True"},
       ""},
  };
  Profile start;
  start.Settings.HostName = QStringLiteral("www.example.com");
  start.Settings.NoRobots = kTrue16;
  start.Settings.AsciiPageWidth = 76;
  start.Settings.LogFile = QStringLiteral("template.log");
  start.Aliases[0].Text = QStringLiteral("FILEALIAS /template /x");
  for (const MappingCase &c : cases) {
    CommandFile file;
    ReadCommandText(QString::fromLatin1(c.lines), QStringLiteral("x.cfg"), file);
    Profile p = ImportStart(start);
    ImportSummary summary;
    ApplyCommandFile(file, p, summary);
    const QStringList dump = DumpProfile(p);
    for (const QString &field : c.fields)
      EXPECT_TRUE(dump.contains(field)) << c.lines << " should give " << qPrintable(field);
    EXPECT_EQ(p.Settings.OtherCommands, QLatin1String(c.kept)) << c.lines;
    EXPECT_TRUE(summary.problems.isEmpty()) << c.lines;
  }
}

// Bad input: the import goes on and names the line and why, or refuses the
// whole file.
struct BadInputCase {
  const char *what;
  std::vector<std::pair<QString, QByteArray>> files; // the first is imported
  const char *refusal;                               // empty: imported
  const char *problem;                               // in the summary
  const char *kept;                                  // OtherCommands afterwards
};

TEST(ConfigImport, BadInput) {
  // 260 characters pass the 254-character limit on their own; two halves of 130 pass it only once
  // the continuation joins them.
  const QByteArray longName = QByteArray(260, 'x');
  const QByteArray half = QByteArray(130, 'y');
  const BadInputCase cases[] = {
      {"a line over 254 characters",
       {{"a.cfg", "HOSTNAME " + longName + "\nOUTFILE r.html\n"}},
       "",
       "a.cfg:1: longer than the analyser's 254 characters",
       ""},
      {"a line over 254 characters after continuation",
       {{"a.cfg", "REPORTORDER " + half + "\\\n" + half + "\nOUTFILE r.html\n"}},
       "",
       "a.cfg:1: longer than",
       ""},
      {"an unterminated quote",
       {{"a.cfg", "OUTFILE r.html\nHOSTNAME \"My site\n"}},
       "",
       "a.cfg:2: a quote or parenthesis is not closed",
       "HOSTNAME \"My site"},
      {"an include loop",
       {{"a.cfg", "CONFIGFILE b.cfg\nOUTFILE r.html\n"},
        {"b.cfg", "HOSTNAME b\nCONFIGFILE a.cfg\n"}},
       "",
       "b.cfg:2: CONFIGFILE a.cfg includes a file that is being read already (a loop)",
       ""},
      {"a missing include",
       {{"a.cfg", "CONFIGFILE nowhere.cfg\nOUTFILE r.html\n"}},
       "",
       "a.cfg:1: CONFIGFILE nowhere.cfg cannot be read",
       "CONFIGFILE nowhere.cfg"},
      {"a binary include",
       {{"a.cfg", "CONFIGFILE b.cfg\nOUTFILE r.html\n"},
        {"b.cfg", QByteArray("\x7f"
                             "ELF\0\0",
                             6)}},
       "",
       "a.cfg:1: CONFIGFILE b.cfg cannot be read: ",
       "CONFIGFILE b.cfg"},
      {"more kept lines than a profile file holds",
       {{"a.cfg",
         "OUTFILE r.html\n" + QByteArray("UNKNOWN " + QByteArray(240, 'u') + "\n").repeated(300)}},
       "",
       "The profile cannot be saved until the text of the Other page is shortened.",
       ""},
      {"a binary file",
       {{"a.cfg", QByteArray("OUTFILE r.html\n\0\0\0", 18)}},
       "binary file",
       "",
       ""},
      {"a folder", {{"a.cfg/x", "OUTFILE r.html\n"}}, "a.cfg", "", ""},
  };
  // Each case gets a fresh folder; a name like "a.cfg/x" makes a.cfg a folder. A refusal must
  // leave p as it was; otherwise the import must reach OUTFILE, report exactly one problem and,
  // where given, keep the named text.
  for (const BadInputCase &c : cases) {
    QTemporaryDir dir;
    for (const auto &[name, bytes] : c.files) {
      QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
      writeAll(dir.filePath(name), bytes);
    }
    Profile p;
    p.Settings.HostName = QStringLiteral("unchanged");
    ImportSummary summary;
    const Result r = ImportAnalogConfig(dir.filePath("a.cfg"), Profile{}, p, summary);
    // An empty refusal means the file is expected to import.
    if (*c.refusal) {
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_TRUE(r.error.contains(QLatin1String(c.refusal)))
          << c.what << ": " << qPrintable(r.error);
      EXPECT_EQ(p.Settings.HostName, QStringLiteral("unchanged")) << c.what;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.what << ": " << qPrintable(r.error);
    EXPECT_EQ(p.Settings.OutFile, QStringLiteral("r.html")) << c.what << ": the import goes on";
    ASSERT_EQ(summary.problems.size(), 1) << c.what;
    EXPECT_TRUE(summary.problems[0].contains(QLatin1String(c.problem)))
        << c.what << ": " << qPrintable(summary.problems[0]);
    if (*c.kept) {
      EXPECT_EQ(p.Settings.OtherCommands, QLatin1String(c.kept)) << c.what;
    }
  }
}

TEST(ConfigImport, RefusesAFileOver16MiB) {
  QTemporaryDir dir;
  QFile big(dir.filePath("big.cfg"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write("OUTFILE r.html\n");
  // One command is written, then the file is made one byte longer than kMaxCommandFileSize.
  ASSERT_TRUE(big.resize(kMaxCommandFileSize + 1)); // sparse: no 16 MiB written
  big.close();
  Profile p;
  ImportSummary summary;
  const Result r = ImportAnalogConfig(big.fileName(), Profile{}, p, summary);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error.contains(QLatin1String("larger than 16 MiB"))) << qPrintable(r.error);
}

TEST(ConfigImport, IncludesDeeperThanTheLimitAreNotFollowed) {
  QTemporaryDir dir;
  // File i sets HOSTNAME hi and includes file i + 1, up to kMaxIncludeDepth + 1, so the chain runs
  // past the limit.
  for (int i = 0; i <= kMaxIncludeDepth + 1; ++i)
    writeAll(dir.filePath(QStringLiteral("%1.cfg").arg(i)),
             QStringLiteral("HOSTNAME h%1\nCONFIGFILE %2.cfg\n").arg(i).arg(i + 1).toLatin1());
  Profile p;
  ImportSummary summary;
  ASSERT_TRUE(ImportAnalogConfig(dir.filePath("0.cfg"), Profile{}, p, summary).ok());
  // The last file read is number kMaxIncludeDepth, so its hostname wins, that many files count as
  // included, and one problem reports the include that was not followed.
  EXPECT_EQ(p.Settings.HostName, QStringLiteral("h%1").arg(kMaxIncludeDepth));
  EXPECT_EQ(summary.includedFiles, kMaxIncludeDepth);
  ASSERT_EQ(summary.problems.size(), 1);
  EXPECT_TRUE(summary.problems[0].contains(QLatin1String("nested more than 10 deep")))
      << qPrintable(summary.problems[0]);
}

TEST(ConfigImport, LinesAFullListCannotHoldGoToOtherCommands) {
  QString text;
  // kListSize + 1 exclusion lines: the first kListSize fill Excludes, the last goes to
  // OtherCommands, and one problem names its line, which is line kListSize + 1 of the file, given
  // as 1002 here.
  for (int i = 0; i <= kListSize; ++i)
    text += QStringLiteral("HOSTEXCLUDE host%1\n").arg(i);
  CommandFile file;
  ReadCommandText(text, QStringLiteral("x.cfg"), file);
  Profile p = ImportStart(Profile{});
  ImportSummary summary;
  ApplyCommandFile(file, p, summary);
  EXPECT_EQ(usedListLength(p.Excludes), kListSize);
  EXPECT_EQ(p.Settings.OtherCommands, QStringLiteral("HOSTEXCLUDE host%1").arg(kListSize));
  EXPECT_EQ(summary.mapped, kListSize);
  EXPECT_EQ(summary.kept, 1);
  ASSERT_EQ(summary.problems.size(), 1);
  EXPECT_TRUE(summary.problems[0].startsWith(QStringLiteral("x.cfg:1002: the in/exclusion list")));
}

} // namespace
