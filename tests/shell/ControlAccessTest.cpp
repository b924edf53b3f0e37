// The typed ways to the main window's controls: Field for the controls that
// show a profile field, PageControls for the others.

#include "ShellFixture.h"
#include "shell/ControlValues.h"
#include "shell/PageControls.h"
#include "shell/PageTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <utility>

namespace kestrum::testing {
namespace {

// Field(i) must be the field profileFields() lists at i, or every
// fieldControl<F>() reaches the control of another field.
TEST(FieldControls, FieldNumbersFollowTheSchemaTable) {
  const struct {
    Field field;
    const char *name;
  } fields[] = {
#define FIELD(type, name, control, index) {Field::name, #name},
#define REPORT_FIELD(i) {Field::ReportOn##i, "ReportOn" #i},
#include "profile/ProfileFields.def"
#undef FIELD
#undef REPORT_FIELD
  };
  ASSERT_EQ(std::size(fields), profileFields().size());
  for (const auto &f : fields)
    EXPECT_EQ(profileFields()[size_t(f.field)].name, f.name);
}

using ControlAccess = ShellFixture;

// The widget class each control kind is said to be built as is the class the
// page table builds it as: a field control never comes back null.
template <Field F> void expectFieldControl(const MForm &window) {
  if constexpr (kHasFieldWidget<F>) {
    EXPECT_NE(window.fieldControl<F>(), nullptr)
        << profileFields()[size_t(F)].name << " is not a " << typeid(FieldWidget<F>).name();
  }
}

template <size_t... I> void expectFieldControls(const MForm &window, std::index_sequence<I...>) {
  (expectFieldControl<Field(I)>(window), ...);
}

TEST_F(ControlAccess, EveryFieldControlIsReachedAsItsWidgetClass) {
  expectFieldControls(*window, std::make_index_sequence<std::size(kFieldControlKinds)>());
  // The accessor reaches the control the window binding writes to.
  window->profile().Settings.ErrFile = QStringLiteral("Errors.txt");
  window->ReadWriteWindow(true);
  EXPECT_EQ(controlText(window->fieldControl<Field::ErrFile>()), QStringLiteral("Errors.txt"));
}

// Each named control exists under its constant's name as the constant's
// widget class.
TEST_F(ControlAccess, EveryPageControlNameIsBuiltAsItsWidgetClass) {
  namespace C = PageControls;
  const auto expectNamed = [this](auto name) {
    EXPECT_NE(window->control(name), nullptr) << name.name;
  };
  const auto expectArray = [this](auto array, int count) {
    for (int i = 0; i < count; ++i)
      EXPECT_NE(window->control(array, i), nullptr) << array.name << "(" << i << ")";
  };
  for (auto name : {C::LogFrame, C::DumDebug, C::DumWarning})
    expectNamed(name);
  for (auto name : {C::AliasAdd1, C::ExT1})
    expectNamed(name);
  for (auto name : {C::AliasAdd2, C::AliasAdd3, C::ExT2, C::SeT1, C::SeT2})
    expectNamed(name);
  for (auto name : {C::AliasBox, C::ExBox})
    expectNamed(name);
  for (auto name : {C::AliasNew, C::AliasDelete, C::ExNew, C::SeTNew, C::ExDelete, C::ShowInfo,
                    C::SortRestart, C::ButUseQuickDNS, C::ButShowHirarchical, C::DoShow})
    expectNamed(name);
  expectArray(C::MCont, int(pageTable().size()));
  expectArray(C::DummyF, 3);
  expectArray(C::RepSort, kReportCount);
  expectArray(C::DummyL, 1);
}

} // namespace
} // namespace kestrum::testing
