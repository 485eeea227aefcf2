#pragma once

// The fonts the shell's windows are designed in. Where a family is not
// installed, the font matcher picks its nearest substitute.

#include <QFont>

namespace zelvane::shell {

// "MS Sans Serif": every window's own font (11-pixel characters).
QFont SansSerifFont(int pixelSize = 11);

// "Times New Roman": the splash screen's version lines and notice.
QFont SerifFont(int pixelSize);

// The splash screen's title font, "OzHandicraft BT", with an upright
// display face as the substitute: the title's three pieces must read as
// one word, which a slanted face spoils.
QFont TitleFont(int pixelSize);

}  // namespace zelvane::shell
