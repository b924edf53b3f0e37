/*
 * Makes disabled text readable for each text and background pair in kDisabledTextRoles. The
 * disabled text colour is first flattened onto the disabled background by its alpha. It is then
 * blended in twentieths towards the active text colour until ContrastRatio reaches
 * kDisabledTextContrast.
 */
#include "ReadablePalette.h"

#include "PageBuilder.h"

namespace kestrum {
namespace {

// a drawn over b with a's share t (0 to 1).
QColor mix(const QColor &a, const QColor &b, double t) {
  // Linear blend per channel: t = 0 gives b and t = 1 gives a. For example, red 1.0 over 0.0 with
  // t = 0.25 gives 0.25. The result is opaque.
  return QColor::fromRgbF(float(b.redF() + (a.redF() - b.redF()) * t),
                          float(b.greenF() + (a.greenF() - b.greenF()) * t),
                          float(b.blueF() + (a.blueF() - b.blueF()) * t));
}

QColor readable(const QColor &disabled, const QColor &background, const QColor &text) {
  const QColor start = mix(disabled, background, disabled.alphaF());
  QColor colour = start;
  // At step 20 the colour is the active text colour itself; if contrast is still short, that
  // colour is returned anyway.
  for (int step = 1; ContrastRatio(colour, background) < kDisabledTextContrast && step <= 20;
       ++step)
    colour = mix(text, start, step / 20.0);
  return colour;
}

} // namespace

// The palette is taken by value, and the changed copy is returned.
QPalette WithReadableDisabledText(QPalette palette) {
  for (const TextOnBackground &pair : kDisabledTextRoles) {
    const QColor background = palette.color(QPalette::Disabled, pair.background);
    // Placeholders darken towards the text they stand in for.
    const QPalette::ColorRole target =
        pair.text == QPalette::PlaceholderText ? QPalette::Text : pair.text;
    palette.setColor(QPalette::Disabled, pair.text,
                     readable(palette.color(QPalette::Disabled, pair.text), background,
                              palette.color(QPalette::Active, target)));
  }
  return palette;
}

} // namespace kestrum
