// Which profiles a batch runs, under which names, from its arguments.

#include "runs/BatchRun.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrum;

inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

TEST(BatchMembers, FoldersStandForTheirProfilesAndEveryProfileRunsOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir root(dir.path());
  for (const char *folder : {"sites", "old", "empty"})
    ASSERT_TRUE(root.mkdir(QLatin1String(folder)));
  // A hidden file is left out, as the shell's "*" leaves it; an unreadable
  // profile is a member, whose run is to fail and say why.
  for (const char *file : {"sites/b.Kestrum", "sites/a.Kestrum", "sites/notes.txt",
                           "sites/.hidden.Kestrum", "old/a.Kestrum", "single.Kestrum"})
    test::writeAll(root.filePath(QLatin1String(file)), "x");
  ASSERT_TRUE(QFile::setPermissions(root.filePath(QStringLiteral("sites/b.Kestrum")), {}));
  const auto at = [&](const char *name) { return root.filePath(QLatin1String(name)); };

  QList<BatchMember> members;
  ASSERT_TRUE(BatchMembersOf({at("single.Kestrum"), at("sites"), at("sites/b.Kestrum"), at("empty"),
                              at("old"), at("gone.Kestrum")},
                             members)
                  .ok());
  struct Expected {
    QString profile, name;
    bool failed;
  };
  const std::vector<Expected> expected{
      {at("single.Kestrum"), QStringLiteral("single"), false},
      // the folder's profiles by name; b once although named again
      {at("sites/a.Kestrum"), at("sites/a.Kestrum"), false}, // a second "a" below
      {at("sites/b.Kestrum"), QStringLiteral("b"), false},
      {at("empty"), at("empty"), true},
      {at("old/a.Kestrum"), at("old/a.Kestrum"), false},
      // read (and failed) when the batch runs, like any profile
      {at("gone.Kestrum"), QStringLiteral("gone"), false},
  };
  ASSERT_EQ(members.size(), qsizetype(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(members[qsizetype(i)].profile, expected[i].profile) << i;
    EXPECT_EQ(members[qsizetype(i)].name, expected[i].name) << i;
    EXPECT_EQ(members[qsizetype(i)].run.outcome,
              expected[i].failed ? QStringLiteral("failed") : QString())
        << i;
  }
  EXPECT_TRUE(members[3].run.reason.contains(QLatin1String("holds no *.Kestrum profile")));
}

} // namespace
