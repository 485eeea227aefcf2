#include "shell/ShellFonts.h"

#include <QStringList>

namespace zelvane::shell {

namespace {

QFont PixelFont(const QStringList& families, QFont::StyleHint hint, int pixelSize) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

QFont SansSerifFont(int pixelSize) {
    return PixelFont({QStringLiteral("MS Sans Serif")}, QFont::SansSerif, pixelSize);
}

QFont SerifFont(int pixelSize) {
    return PixelFont({QStringLiteral("Times New Roman")}, QFont::Serif, pixelSize);
}

QFont TitleFont(int pixelSize) {
    return PixelFont({QStringLiteral("OzHandicraft BT"), QStringLiteral("Z003"),
                      QStringLiteral("URW Chancery L")},
                     QFont::Decorative, pixelSize);
}

}  // namespace zelvane::shell
