#pragma once

#include <span>

namespace kestrum {

// The name of a menu entry, a top-level menu or an entry array of the main
// window, and the key of a toolbar button. The tables below and the window
// name them through these constants, so a misspelt name is a compile error.
struct MenuName {
  const char *name;
};
struct ToolButtonKey {
  const char *key;
};

namespace MenuEntries {
inline constexpr MenuName mnuFile{"mnuFile"};
inline constexpr MenuName mnuFileNew{"mnuFileNew"};
inline constexpr MenuName mnuFileOpen{"mnuFileOpen"};
inline constexpr MenuName mnuFileImport{"mnuFileImport"};
inline constexpr MenuName mnuFileSave{"mnuFileSave"};
inline constexpr MenuName mnuFileSaveAs{"mnuFileSaveAs"};
inline constexpr MenuName mnuFileQuick{"mnuFileQuick"};
inline constexpr MenuName mnuFileOffline{"mnuFileOffline"};
inline constexpr MenuName mnuFileExit{"mnuFileExit"};
inline constexpr MenuName mnuRun{"mnuRun"};
inline constexpr MenuName mnuRunAnalog{"mnuRunAnalog"};
inline constexpr MenuName mnuRunResult{"mnuRunResult"};
inline constexpr MenuName mnuRunShow{"mnuRunShow"};
inline constexpr MenuName mnuRunCreate{"mnuRunCreate"};
inline constexpr MenuName mnuRunCreateShow{"mnuRunCreateShow"};
inline constexpr MenuName mnuRunCreateRun{"mnuRunCreateRun"};
inline constexpr MenuName mnuRunSettings{"mnuRunSettings"};
inline constexpr MenuName mnuRunSchedule{"mnuRunSchedule"};
inline constexpr MenuName mnuRunStop{"mnuRunStop"};
inline constexpr MenuName mnuRunKeepHistory{"mnuRunKeepHistory"};
inline constexpr MenuName mnuTools{"mnuTools"};
inline constexpr MenuName mnuToolsDeleteURL{"mnuToolsDeleteURL"};
inline constexpr MenuName mnuToolsAnalogMessages{"mnuToolsAnalogMessages"};
inline constexpr MenuName mnuToolsPastRuns{"mnuToolsPastRuns"};
inline constexpr MenuName mnuToolsOptions{"mnuToolsOptions"};
inline constexpr MenuName mnuHelp{"mnuHelp"};
inline constexpr MenuName mnuHelpTips{"mnuHelpTips"};
inline constexpr MenuName mnuHelpTOD{"mnuHelpTOD"};
inline constexpr MenuName mnuHelpAnalogHelp{"mnuHelpAnalogHelp"};
inline constexpr MenuName mnuHelpBrannock{"mnuHelpBrannock"};
inline constexpr MenuName mnuHelpProduct{"mnuHelpProduct"};
inline constexpr MenuName mnuHelpAbout{"mnuHelpAbout"};
} // namespace MenuEntries

namespace ToolButtons {
inline constexpr ToolButtonKey New{"New"};
inline constexpr ToolButtonKey Open{"Open"};
inline constexpr ToolButtonKey Save{"Save"};
inline constexpr ToolButtonKey Run{"Run"};
inline constexpr ToolButtonKey RunAndSee{"RunAndSee"};
inline constexpr ToolButtonKey RunAndSettings{"RunAndSettings"};
inline constexpr ToolButtonKey Stop{"Stop"};
inline constexpr ToolButtonKey ConSet{"ConSet"};
inline constexpr ToolButtonKey See{"See"};
} // namespace ToolButtons

// One row of the menu bar: a top-level menu, an entry of the menu above it,
// or a separator (name "-"). index >= 0 marks a member of an entry array.
struct MenuEntryDef {
  const char *name;
  int index;
  const char *caption;
  const char *shortcut;
  bool topLevel;
};

struct ToolButtonDef {
  const char *key;
  const char *tooltip;
  const char *menuEntry; // the menu entry whose action the button runs
  const char *image;     // key in the toolbar image list
  bool separatorAfter;   // a separator follows the button
};

struct StatusPanelDef {
  const char *key;
  const char *text;
  const char *tooltip;
};

std::span<const MenuEntryDef> menuTable();
std::span<const ToolButtonDef> toolbarTable();
std::span<const StatusPanelDef> statusPanelTable();

constexpr int kQuickMenuCount = 6; // recent profiles shown in the File menu

} // namespace kestrum
