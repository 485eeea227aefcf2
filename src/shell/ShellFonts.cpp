/*
 * Builds the shell's fonts from lists of families in order of preference, each sized in pixels.
 */
#include "shell/ShellFonts.h"

#include <QStringList>

namespace zelvane::shell {

namespace {

// Later families are tried when earlier ones are missing, and the style hint steers the matcher
// when none is installed. A pixel size, unlike a point size, does not follow the screen's dots per
// inch.
QFont PixelFont(const QStringList& families, QFont::StyleHint hint, int pixelSize) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

QFont SansSerifFont(int pixelSize) {
    // Substitutes no wider than the original, so that "Current Context:"
    // still ends before the context field.
    return PixelFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans Condensed")},
                     QFont::SansSerif, pixelSize);
}

// A single family: when it is missing, the serif hint alone chooses the substitute.
QFont SerifFont(int pixelSize) {
    return PixelFont({QStringLiteral("Times New Roman")}, QFont::Serif, pixelSize);
}

QFont TitleFont(int pixelSize) {
    return PixelFont({QStringLiteral("OzHandicraft BT"), QStringLiteral("URW Bookman"),
                      QStringLiteral("Bookman Old Style")},
                     QFont::Decorative, pixelSize);
}

}  // namespace zelvane::shell
