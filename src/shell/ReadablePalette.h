#pragma once

#include <QPalette>

namespace kestrum {

// The least contrast disabled text keeps against its background: 3:1, with
// room for the lighter edges of anti-aliased letters.
constexpr double kDisabledTextContrast = 3.5;

// palette with its disabled texts (window text, text, button text,
// placeholder) moved towards the active text colour until each has a
// contrast of at least kDisabledTextContrast with its background; they stay
// lighter than enabled text, so disabled controls still look disabled.
QPalette WithReadableDisabledText(QPalette palette);

// The text roles it makes readable, each with the background it stands on.
struct TextOnBackground {
  QPalette::ColorRole text, background;
};
inline constexpr TextOnBackground kDisabledTextRoles[] = {
    {QPalette::WindowText, QPalette::Window},
    {QPalette::Text, QPalette::Base},
    {QPalette::ButtonText, QPalette::Button},
    {QPalette::PlaceholderText, QPalette::Base}};

} // namespace kestrum
