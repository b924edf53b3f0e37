/*
 * Holds the main window's menu bar, toolbar and status bar as three constant tables, and hands
 * each one out as a read-only span over static storage. The rows are read in order. A menu row
 * with topLevel true opens a menu, and the rows after it, up to the next top-level row, are that
 * menu's entries. A row named "-" is a separator. Toolbar rows name a menu entry, so a button and
 * that entry share one action. The spans stay valid for the whole run because the arrays are
 * static.
 */
#include "MainWindowTables.h"

namespace kestrum {
namespace {

// Order carries the structure: each entry belongs to the nearest top-level row above it, so File
// holds New through Exit and Run holds Run Analog instantly through Stop Analog. The six
// mnuFileQuick rows share one name with indices 0 to 5, which matches kQuickMenuCount, and have
// empty captions here. The & in a caption marks the mnemonic letter, and an empty shortcut means
// none.
constexpr MenuEntryDef kMenus[] = {
    {MenuEntries::mnuFile.name, -1, "&File", "", true},
    {MenuEntries::mnuFileNew.name, -1, "&New Profile...", "Ctrl+N", false},
    {MenuEntries::mnuFileOpen.name, -1, "&Open Profile...", "Ctrl+O", false},
    {MenuEntries::mnuFileImport.name, -1, "&Import analog.cfg...", "", false},
    {"-", -1, "", "", false},
    {MenuEntries::mnuFileSave.name, -1, "Sa&ve Profile", "Ctrl+S", false},
    {MenuEntries::mnuFileSaveAs.name, -1, "Sav&e Profile As ...", "", false},
    {"-", -1, "", "", false},
    {MenuEntries::mnuFileQuick.name, 0, "", "", false},
    {MenuEntries::mnuFileQuick.name, 1, "", "", false},
    {MenuEntries::mnuFileQuick.name, 2, "", "", false},
    {MenuEntries::mnuFileQuick.name, 3, "", "", false},
    {MenuEntries::mnuFileQuick.name, 4, "", "", false},
    {MenuEntries::mnuFileQuick.name, 5, "", "", false},
    {"-", -1, "", "", false},
    {MenuEntries::mnuFileOffline.name, -1, "&Work offline", "Ctrl+W", false},
    {MenuEntries::mnuFileExit.name, -1, "E&xit", "Ctrl+Q", false},
    {MenuEntries::mnuRun.name, -1, "&Run", "", true},
    {MenuEntries::mnuRunAnalog.name, -1, "&Run Analog instantly", "Ctrl+R", false},
    {MenuEntries::mnuRunResult.name, -1, "Run &Analog and show result", "Ctrl+A", false},
    {MenuEntries::mnuRunShow.name, -1, "Show R&esults", "", false},
    {"-", -1, "", "", false},
    {MenuEntries::mnuRunCreate.name, -1, "&Create just config file", "", false},
    {MenuEntries::mnuRunCreateShow.name, -1, "Show the config &file...", "", false},
    {MenuEntries::mnuRunCreateRun.name, -1, "Run Analog with existing config file", "", false},
    {"-", -1, "", "", false},
    {MenuEntries::mnuRunSettings.name, -1, "Run Analog with &settings...", "", false},
    {MenuEntries::mnuRunSchedule.name, -1, "Sc&hedule...", "", false},
    {MenuEntries::mnuRunKeepHistory.name, -1, "Keep history of rotated logs", "", false},
    {"-", -1, "", "", false},
    {MenuEntries::mnuRunStop.name, -1, "S&top Analog", "", false},
    {MenuEntries::mnuTools.name, -1, "&Tools", "", true},
    {MenuEntries::mnuToolsDeleteURL.name, -1, "Delete unresolved URL's...", "", false},
    {MenuEntries::mnuToolsAnalogMessages.name, -1, "&Analyser messages...", "", false},
    {MenuEntries::mnuToolsPastRuns.name, -1, "&Past runs...", "", false},
    {"-", -1, "", "", false},
    {MenuEntries::mnuToolsOptions.name, -1, "&Options...", "", false},
    {MenuEntries::mnuHelp.name, -1, "&Help", "", true},
    {MenuEntries::mnuHelpTips.name, -1, "Kestrum &Tips and Tricks...", "", false},
    {MenuEntries::mnuHelpTOD.name, -1, "Tip of the day...", "", false},
    {MenuEntries::mnuHelpAnalogHelp.name, -1, "Analog &Helpfile...", "", false},
    {"-", -1, "", "", false},
    {MenuEntries::mnuHelpBrannock.name, -1, "Brannock Technologies home...", "", false},
    {MenuEntries::mnuHelpProduct.name, -1, "Kestrum product pages...", "", false},
    {"-", -1, "", "", false},
    {MenuEntries::mnuHelpAbout.name, -1, "&About Kestrum...", "", false},
};

// Each menuEntry here names a row that also appears in kMenus, so the button runs that entry's
// action. The image key need not equal the button key; for example, ConSet uses "ConYes".
// separatorAfter on Save, Stop and ConSet splits the bar into groups: file buttons, run and stop,
// connection state, and See results.
constexpr ToolButtonDef kToolButtons[] = {
    {ToolButtons::New.key, "New Profile", MenuEntries::mnuFileNew.name, "New", false},
    {ToolButtons::Open.key, "Open Profile", MenuEntries::mnuFileOpen.name, "Open", false},
    {ToolButtons::Save.key, "Save Profile", MenuEntries::mnuFileSave.name, "Save", true},
    {ToolButtons::Run.key, "Just run Analog", MenuEntries::mnuRunAnalog.name, "Run", false},
    {ToolButtons::RunAndSee.key, "Run Analog and show results", MenuEntries::mnuRunResult.name,
     "RunAndSee", false},
    {ToolButtons::RunAndSettings.key, "Run Analog with special settings",
     MenuEntries::mnuRunSettings.name, "RunAndSettings", false},
    {ToolButtons::Stop.key, "Stop Analog", MenuEntries::mnuRunStop.name, "Stop", true},
    {ToolButtons::ConSet.key, "Change connection state", MenuEntries::mnuFileOffline.name, "ConYes",
     true},
    {ToolButtons::See.key, "See results", MenuEntries::mnuRunShow.name, "See", false},
};

// Five status bar panels, each with a key, its first text and a tooltip. Mode starts as ONLINE,
// Status as editing, and RunTime empty until a run has been timed.
constexpr StatusPanelDef kStatusPanels[] = {
    {"Main", "Brannock Kestrum for Linux", "Brannock Kestrum for Linux"},
    {"Mode", "ONLINE", "current mode (offline/online)"},
    {"Status", "editing", "Status"},
    {"RunTime", "", "Time Analog took to run"},
    {"Period", "whole log", "The reporting period of every run (Run Analog with settings)"},
};

} // namespace

// The array converts to a span of its full length, so callers get the row count without a separate
// constant; the two functions below work the same way.
std::span<const MenuEntryDef> menuTable() {
  return kMenus;
}
std::span<const ToolButtonDef> toolbarTable() {
  return kToolButtons;
}
std::span<const StatusPanelDef> statusPanelTable() {
  return kStatusPanels;
}

} // namespace kestrum
