// A picture host: every picture is drawn from its path, so the same address
// always gives the same bytes and no picture files need to be kept.
//
// The extension picks the format (.jpg/.jpeg JPEG, .gif GIF, .png PNG, .bmp
// BMP, .webp WebP, case ignored; any picture name in a "/webp/" folder, or
// whose file name holds "webpbody", answers WebP, as servers send WebP under
// the names pages ask for); a name holding WIDTHxHEIGHT (e.g.
// "shoe_800x600.jpg") picks the size, otherwise the size is drawn from the
// path. Paths holding "broken" answer an HTML page instead of a picture;
// paths without a picture extension answer 404. The query is ignored. The
// marketplace's 16x16 placeholder picture, kPlaceholderPicturePath, answers
// a 16x16 PNG.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include "server.h"

namespace sandbox {

inline constexpr char kPlaceholderPicturePath[] = "/tps/i3/T1FHuIXcNkXXXXXXXX-16-16.png";

// The answer body for `path`: the picture, or empty when the path names no
// picture (the host answers 404 then). Broken paths are not pictures either.
QByteArray PictureBytes(const QString& path);
// The size the picture of `path` has.
QSize PictureSize(const QString& path);
// The HTML page that broken picture paths answer.
QByteArray BrokenPicturePage();

// Serves every GET path of `server` as above (register before Start()).
void RegisterPictureHost(LoopbackServer& server);

}  // namespace sandbox
