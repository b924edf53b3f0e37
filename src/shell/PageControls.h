#pragma once

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace kestrum {

// The name of one control of the main window together with the widget class
// it is built as. The page table creates the control under this name and the
// window reaches it through the same constant, so a misspelt name or a wrong
// widget class is a compile error on either side.
template <typename Widget> struct ControlName { const char *name; };

// The name of a control array (members 0, 1, 2, ...), with its widget class.
template <typename Widget> struct ControlArrayName { const char *name; };

// The controls of the tab pages that do not show a profile field (those are
// reached through FieldControls.h).
namespace PageControls {

// Tab pages and their labels.
inline constexpr ControlArrayName<QWidget> MCont{"MCont"};
inline constexpr ControlArrayName<QLabel> DummyL{"DummyL"};

// Frames switched on and off by their check box, and the plain frames.
inline constexpr ControlName<QGroupBox> LogFrame{"LogFrame"};
inline constexpr ControlName<QGroupBox> DumDebug{"DumDebug"};
inline constexpr ControlName<QGroupBox> DumWarning{"DumWarning"};
inline constexpr ControlArrayName<QGroupBox> DummyF{"DummyF"};

// Alias editor.
inline constexpr ControlName<QComboBox> AliasAdd1{"AliasAdd1"};
inline constexpr ControlName<QLineEdit> AliasAdd2{"AliasAdd2"};
inline constexpr ControlName<QLineEdit> AliasAdd3{"AliasAdd3"};
inline constexpr ControlName<QPushButton> AliasNew{"AliasNew"};
inline constexpr ControlName<QListWidget> AliasBox{"AliasBox"};
inline constexpr ControlName<QPushButton> AliasDelete{"AliasDelete"};

// Inclusion/exclusion and search engine editor.
inline constexpr ControlName<QComboBox> ExT1{"ExT1"};
inline constexpr ControlName<QLineEdit> ExT2{"ExT2"};
inline constexpr ControlName<QPushButton> ExNew{"ExNew"};
inline constexpr ControlName<QLineEdit> SeT1{"SeT1"};
inline constexpr ControlName<QLineEdit> SeT2{"SeT2"};
inline constexpr ControlName<QPushButton> SeTNew{"SeTNew"};
inline constexpr ControlName<QListWidget> ExBox{"ExBox"};
inline constexpr ControlName<QPushButton> ExDelete{"ExDelete"};
inline constexpr ControlName<QPushButton> ShowInfo{"ShowInfo"};

// Report order: one box per report; SortErg itself shows a profile field.
inline constexpr ControlArrayName<QCheckBox> RepSort{"RepSort"};
inline constexpr ControlName<QPushButton> SortRestart{"SortRestart"};

// Download page: where the password is kept, and the hint beside it that
// says whether the desktop keyring can be chosen.
inline constexpr ControlName<QCheckBox> KeepPasswordInKeyring{"KeepPasswordInKeyring"};
inline constexpr ControlName<QLabel> KeyringHint{"KeyringHint"};

// Help and viewer buttons.
inline constexpr ControlName<QPushButton> ButUseQuickDNS{"ButUseQuickDNS"};
inline constexpr ControlName<QPushButton> ButShowHirarchical{"ButShowHirarchical"};
inline constexpr ControlName<QPushButton> DoShow{"DoShow"};

// The "..." button beside a file or folder field, under the index of the
// field's text box (DummyT).
inline constexpr ControlArrayName<QToolButton> Browse{"Browse"};

} // namespace PageControls
} // namespace kestrum
