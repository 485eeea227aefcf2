#pragma once

// The fonts the shell's windows are designed in. Where a family is not
// installed, the font matcher picks its nearest substitute.

#include <QFont>

namespace zelvane::shell {

// "MS Sans Serif": every window's own font (11-pixel characters).
QFont SansSerifFont(int pixelSize = 11);

// "Times New Roman": the splash screen's version lines and notice.
QFont SerifFont(int pixelSize);

// The splash screen's title font, "OzHandicraft BT", with a decorative
// hand-lettered face as the first substitute.
QFont TitleFont(int pixelSize);

}  // namespace zelvane::shell
