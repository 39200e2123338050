// The two sample pictures: the item picture the settings window first shows
// for trying a watermark, and the watermark picture in force when no other
// is chosen or found. The companion web service's kit serves the same
// drawings as "sy_pic1.jpg" and "sy_pic2.jpg". Drawn, not stored, so that no
// binary file is kept; the drawing is deterministic.
#pragma once

#include <QImage>

namespace rivulo {

// 543 × 398: a shopping bag on a light backdrop.
QImage SampleItemPicture();
// 227 × 99: a ribbon badge on white.
QImage SampleWatermarkPicture();

}  // namespace rivulo
