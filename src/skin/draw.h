// Skins drawn rather than stored: every picture and number of a complete
// skin painted from a few colours. The program's own skin is drawn this way
// at build time (`rivulo-skin default`), and so is the companion web
// service's, in other colours. The drawing is deterministic: the same
// colours give the same pictures.
#pragma once

#include <QColor>

#include "skin/skinfile.h"

namespace rivulo {

struct SkinPalette {
  QColor captionTop;     // caption gradient, top
  QColor captionBottom;  // caption gradient, bottom
  QColor edge;           // outer edge lines of caption and borders
  QColor plate;          // caption button, normal
  QColor plateHover;     // caption button, pointer over it
  QColor closeHover;     // close button, pointer over it
  QColor platePressed;   // caption button, pressed
  QColor glyph;          // the signs on the buttons
  QColor title;          // FORECOLOR
  QColor shadow;         // BackColor
  QColor window;         // PARENTBACKCOLOR
};

// The program's own colours: the orange of the window's buttons and panels.
SkinPalette DefaultSkinPalette();

// A complete skin: caption 27 pixels high, borders 7 pixels thick, caption
// buttons 25 x 18 in three states, stay-on-top button off and on.
Skin DrawSkin(const SkinPalette& palette);

}  // namespace rivulo
