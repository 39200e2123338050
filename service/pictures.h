// The service's pictures, drawn rather than stored so that the kit carries
// no binary files. The drawing is deterministic: the same kit gives the same
// bytes.
#pragma once

#include <QByteArray>

namespace servicekit {

// "skin.jpg": a caption strip in the window's orange, with a highlight line
// and three caption-button plates at its right end.
QByteArray SkinPicture();
// "skin.jss": the service's skin as a skin file the program draws its frame
// from, in teal so that it is told apart from the program's own orange.
QByteArray SkinFile();
// "sy_pic1.jpg": the watermark window's sample item picture, 543 × 398.
QByteArray SamplePicture();
// "sy_pic2.jpg": the stand-by watermark picture, a ribbon badge, 227 × 99.
QByteArray WatermarkPicture();

}  // namespace servicekit
