// Picture bodies in a format the listing tools read. Marketplace picture
// hosts send WebP (and, where asked, AVIF) also under ".jpg" names; the
// listing tools read JPEG, GIF, BMP, PNG and ICO only, so such a body is
// turned into a JPEG before it is stored.
#pragma once

#include <QByteArray>
#include <QString>

namespace rivulo {

struct PictureConversion {
  int quality = 90;             // JPEG quality, 0 to 100
  qint64 maxPixels = 40000000;  // the largest picture decoded, width times height
  int maxSide = 20000;          // and its longest side
};

// The body as a JPEG when it is a WebP (or an AVIF or HEIF, where Qt reads
// them); "" when it is no such picture, when its header announces a size past
// the limits (nothing is decoded then), or when it cannot be decoded. A
// body the listing tools read is no business of this function: "" too.
// Whether the body is a picture that is stored: one the listing tools read,
// or one ListingJpegOf turns into one (its header alone is looked at).
bool IsStorablePicture(const QByteArray& body);

QByteArray ListingJpegOf(const QByteArray& body, const PictureConversion& conversion);

}  // namespace rivulo
