// The program's icon, drawn rather than stored, like its skin: an orange
// tile in the skin's colours with a white stream running through a data
// pack. The build draws it in the sizes desktops use (`rivulo-skin icon`),
// carries them as resources of the window library (":/icon/rivulo-N.png")
// and installs them into the hicolor icon theme. The drawing is
// deterministic: the same size gives the same picture.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace rivulo {

// The sizes of the icon theme's "apps" folders the build fills.
inline const QList<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon at size x size pixels, with a transparent surround.
QImage DrawAppIcon(int size);

// The icon of the windows from the drawn resources; empty in a program
// that does not carry them.
QIcon AppIcon();

}  // namespace rivulo
