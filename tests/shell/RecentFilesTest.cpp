// The recent-files list after saves and loads, and its File menu entries.

#include "shell/RecentFiles.h"
#include "ShellFixture.h"

#include <QAction>

namespace kestrum::testing {
namespace {

// Fills the slots from 0 in the given order, naming them name0, name1 and so on. The menu test
// depends on these names. Slots past the given paths stay as a fresh ApplicationSettings leaves
// them.
ApplicationSettings withPaths(std::initializer_list<const char *> paths) {
  ApplicationSettings s;
  int i = 0;
  for (const char *p : paths) {
    s.RecentFiles[size_t(i)] = {QStringLiteral("name%1").arg(i), QString::fromUtf8(p)};
    ++i;
  }
  return s;
}

// Lists every slot, the empty ones as well. This is why each expected list holds 11 entries.
QStringList pathsOf(const ApplicationSettings &s) {
  QStringList out;
  for (const RecentFile &f : s.RecentFiles)
    out << f.Path;
  return out;
}

// Each case works on its own copy, and the recorded path always lands in slot 0 named "fresh". If
// the same path is already listed, it is taken out of its slot and the entries above it shift
// down. Otherwise the last slot falls off a full list.
TEST(RecentFiles, RecordingMovesOrDropsEntries) {
  const struct {
    const char *what;
    ApplicationSettings before;
    const char *path;
    QStringList after;
  } cases[] = {
      {"already first: order kept",
       withPaths({"a", "b", "c"}),
       "a",
       {"a", "b", "c", "", "", "", "", "", "", "", ""}},
      {"in the middle: moved up, gap closed",
       withPaths({"a", "b", "c", "d"}),
       "c",
       {"c", "a", "b", "d", "", "", "", "", "", "", ""}},
      {"last of a full list: moved up",
       withPaths({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}),
       "k",
       {"k", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
      {"new path on a full list: oldest dropped",
       withPaths({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}),
       "new",
       {"new", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
      {"comparison is case-sensitive",
       withPaths({"a", "B"}),
       "b",
       {"b", "a", "B", "", "", "", "", "", "", "", ""}},
  };
  for (const auto &c : cases) {
    ApplicationSettings s = c.before;
    RecordRecentFile(s, QStringLiteral("fresh"), QString::fromUtf8(c.path));
    EXPECT_EQ(pathsOf(s), c.after) << c.what;
    EXPECT_EQ(s.RecentFiles[0].Name, QStringLiteral("fresh")) << c.what;
  }
}

using RecentFilesMenu = ShellFixture;

// Saving under a new path puts that path first and keeps the older entries after it. The "[*]" in
// the title is Qt's placeholder for the modified marker.
TEST_F(RecentFilesMenu, SavingRefreshesTheListTitleAndMenu) {
  globals().Settings = withPaths({"/p/one", "/p/two"});
  const QString target = path(QStringLiteral("Three.Kestrum"));
  globals().CurrentProfilePath = target;
  window->profile().Settings.ProfileName = QStringLiteral("Third");
  window->ReadWriteWindow(true);
  ASSERT_TRUE(window->SaveData().ok());

  EXPECT_EQ(pathsOf(globals().Settings).mid(0, 4), (QStringList{target, "/p/one", "/p/two", ""}));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kestrum - Third (%1)[*]").arg(target));
  // The leading "&" with the 1-based position makes that digit the entry's access key. An em dash
  // separates the profile name from its path.
  const QStringList captions = {QStringLiteral("&1 Third \u2014 ") + target,
                                QStringLiteral("&2 name0 \u2014 /p/one"),
                                QStringLiteral("&3 name1 \u2014 /p/two")};
  const QStringList paths = {target, "/p/one", "/p/two"};
  // All six quick entries are checked. Only the first three, one for each non-empty path, may be
  // visible.
  for (int i = 0; i < 6; ++i) {
    QAction *entry = window->menuEntry(MenuEntries::mnuFileQuick, i);
    EXPECT_EQ(entry->isVisible(), i < 3) << i;
    if (i < 3) {
      EXPECT_EQ(entry->text(), captions[i]);
      EXPECT_EQ(entry->toolTip(), paths[i]);
    }
  }
}

// Two profiles of the same name tell apart by their paths; ampersands show
// as typed; a long path keeps its start and its file name.
TEST(RecentFiles, MenuCaptionsNameTheProfileAndItsPath) {
  const QString longPath = QStringLiteral(
      "/home/user/Documents/web sites/statistics/profiles/2026/october/Shop.Kestrum");
  const struct {
    int index;
    RecentFile entry;
    QString caption;
  } cases[] = {
      {0, {"My Test Site", "/srv/a/Site.Kestrum"}, "&1 My Test Site \u2014 /srv/a/Site.Kestrum"},
      {1, {"My Test Site", "/srv/b/Site.Kestrum"}, "&2 My Test Site \u2014 /srv/b/Site.Kestrum"},
      {5, {"Fish & Chips", "/srv/R&D.Kestrum"}, "&6 Fish && Chips \u2014 /srv/R&&D.Kestrum"},
      {2, {"", "/p/x.Kestrum"}, "&3  \u2014 /p/x.Kestrum"},
  };
  // Index 5 gives "&6". Each "&" in a name or path is doubled so it shows as typed. An empty name
  // still leaves both spaces around the dash.
  for (const auto &c : cases)
    EXPECT_EQ(RecentMenuCaption(c.index, c.entry), c.caption);

  // The long path is cut in the middle: its start and its last folder with the file name stay,
  // joined by an ellipsis (U+2026), and the caption ends up shorter than the full one.
  const QString shortened = RecentMenuCaption(0, {QStringLiteral("Shop"), longPath});
  EXPECT_TRUE(shortened.startsWith(QStringLiteral("&1 Shop \u2014 /home/user/")))
      << qPrintable(shortened);
  EXPECT_TRUE(shortened.endsWith(QStringLiteral("/october/Shop.Kestrum"))) << qPrintable(shortened);
  EXPECT_TRUE(shortened.contains(QChar(0x2026)));
  EXPECT_LT(shortened.size(), QStringLiteral("&1 Shop \u2014 ").size() + longPath.size());
}

} // namespace
} // namespace kestrum::testing
