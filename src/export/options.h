// The options of an export run that the layouts, the pictures and the main
// values draw on, as plain values.
#pragma once

#include <QString>

namespace rivulo {

// The listing tool the data pack is made for.
enum class Layout {
  Assistant4,  // "制作淘宝助理4.X数据"
  Assistant5,  // "制作淘宝助理5.X和阿里巴巴数据", also read by the Alibaba tool
  Paipai,      // "制作拍拍数据"
};

// The own-shop panel "检测自已的店铺".
struct OwnShop {
  QString categories;  // the chosen shop category ids
  QString location;    // "province/city"
  QString postage;     // the postage template id
  QString nick;        // the seller nick (or its prompt)
};

// Description options.
struct PictureOptions {
  bool onlyPictureSpace = false;       // "只下载淘宝空间图片"
  bool watermark = false;              // "使用水印"
  bool noDescriptionPictures = false;  // "不下载描述图片"
};

}  // namespace rivulo
