#pragma once

#include "WindowBinding.h"
#include "profile/Profile.h"

#include <type_traits>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace kestrum {

// The settings fields by name, in file order: Field::ErrFile, Field::ReportOn7.
// Field(i) is profileFields()[i].
enum class Field : int {
#define FIELD(type, name, control, index) name,
#define REPORT_FIELD(i) ReportOn##i,
#include "profile/ProfileFields.def"
#undef FIELD
#undef REPORT_FIELD
};

// The control kind of every field, indexed by Field.
inline constexpr ControlKind kFieldControlKinds[] = {
#define FIELD(type, name, control, index) ControlKind::control,
#define REPORT_FIELD(i) ControlKind::ActReport,
#include "profile/ProfileFields.def"
#undef FIELD
#undef REPORT_FIELD
};

constexpr ControlKind fieldControlKind(Field field) {
  return kFieldControlKinds[int(field)];
}

// The widget class a control kind is built as. DummyT members are one-line
// or multi-line text boxes: read and write them with controlText and
// setControlText.
template <ControlKind Kind> struct KindWidget {
  using type = void; // None, RunDialog: no control in the main window
};
template <> struct KindWidget<ControlKind::DummyT> { using type = QWidget; };
template <> struct KindWidget<ControlKind::SortErg> { using type = QLineEdit; };
template <> struct KindWidget<ControlKind::DummyCo> { using type = QComboBox; };
template <> struct KindWidget<ControlKind::DummyC> { using type = QCheckBox; };
template <> struct KindWidget<ControlKind::ActReport> { using type = QCheckBox; };
template <> struct KindWidget<ControlKind::FTPChck> { using type = QCheckBox; };
template <> struct KindWidget<ControlKind::RobotsCheck> { using type = QCheckBox; };
template <> struct KindWidget<ControlKind::DumShowDebug> { using type = QCheckBox; };
template <> struct KindWidget<ControlKind::DumShowWarning> { using type = QCheckBox; };
template <> struct KindWidget<ControlKind::LogCheck> { using type = QCheckBox; };

// The widget class of the control that shows field F.
template <Field F> using FieldWidget = typename KindWidget<fieldControlKind(F)>::type;

// Whether field F has a control in the main window.
template <Field F> inline constexpr bool kHasFieldWidget = !std::is_void_v<FieldWidget<F>>;

// The control that shows field F, as its widget class: a field without a
// control in the main window does not compile.
template <Field F> FieldWidget<F> *fieldControl(const ControlRegistry &controls) {
  static_assert(kHasFieldWidget<F>, "the field has no control in the main window");
  return qobject_cast<FieldWidget<F> *>(controlFor(controls, profileFields()[size_t(F)]));
}

} // namespace kestrum
