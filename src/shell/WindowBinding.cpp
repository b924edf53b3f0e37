/*
 * Moves profile settings between the main window's controls and a Profile, one field at a time,
 * using the profileFields table. Each field's control kind and index become a name for the
 * ControlRegistry lookup. Fields with no control, and fields of the run dialog, are skipped.
 * TransferField converts a single value in either direction, and ReadWriteWindow applies it to
 * every field that has a control.
 */
#include "WindowBinding.h"

#include "ControlValues.h"
#include "profile/LeadingNumber.h"
#include "profile/ProfileText.h"

namespace kestrum {

bool hasWindowControl(const FieldInfo &field) {
  return field.control != ControlKind::None && field.control != ControlKind::RunDialog;
}

namespace {

QString controlName(const FieldInfo &field) {
  const std::string_view name = controlKindName(field.control);
  // The kind's name is a string_view that need not end in a null, so its length is passed
  // explicitly.
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

QWidget *controlFor(const ControlRegistry &controls, const FieldInfo &field) {
  if (!hasWindowControl(field))
    return nullptr;
  return controls.find(controlName(field), field.controlIndex);
}

QWidget *builtControlFor(const ControlRegistry &controls, const FieldInfo &field) {
  if (!hasWindowControl(field))
    return nullptr;
  return controls.findBuilt(controlName(field), field.controlIndex);
}

void TransferField(QWidget *control, const FieldInfo &field, ProfileSettings &settings,
                   bool toWindow) {
  if (!control)
    return;
  if (toWindow) {
    switch (field.type) {
    case FieldType::String: setControlText(control, field.string(settings)); break;
    case FieldType::I32: setControlText(control, QString::number(field.i32(settings))); break;
    case FieldType::I16: setControlText(control, QString::number(field.i16(settings))); break;
    case FieldType::Bool16:
      // -1 (true) shows as 1 (checked); -2 as 2 (grey). Any other stored
      // value that is not 0 counts as true and shows checked.
      setCheckValue(control, -int(field.i16(settings)));
      break;
    }
    return;
  }
  if (field.type == FieldType::String) {
    field.string(settings) = controlText(control);
    return;
  }
  // Every non-string type is read as a number first. For example, a grey check box gives 2, which
  // is non-zero and stores true.
  const double number = LeadingNumber(controlText(control));
  switch (field.type) {
  case FieldType::I32: field.i32(settings) = RoundToI32(number); break;
  case FieldType::I16: field.i16(settings) = RoundToI16(number); break;
  case FieldType::Bool16: field.i16(settings) = number != 0 ? kTrue16 : kFalse16; break;
  case FieldType::String: break;
  }
}

void ReadWriteWindow(const ControlRegistry &controls, Profile &profile, bool toWindow) {
  // The stamp is applied in both directions, before any field moves.
  StampSignatureAndVersion(profile);
  for (const FieldInfo &field : profileFields())
    if (hasWindowControl(field))
      TransferField(builtControlFor(controls, field), field, profile.Settings, toWindow);
}

} // namespace kestrum
