// The options of an export run as the main window's controls hold them. The
// run reads them at the moment a step needs them, never as a copy taken at
// its start: the own-shop fields stay editable while it runs.
#pragma once

#include <QString>

#include "platform/priceoptions.h"

namespace rivulo {

class Ui;

// The listing tool the data pack is made for.
enum class Layout {
  Assistant4,  // "制作淘宝助理4.X数据" (Option1)
  Assistant5,  // "制作淘宝助理5.X和阿里巴巴数据" (Option3), also read by the Alibaba tool
  Paipai,      // "制作拍拍数据" (Option2)
};

// The selected option button; Option1 when none of the others is selected.
Layout SelectedLayout(const Ui& ui);

// The own-shop panel "检测自已的店铺".
struct OwnShop {
  QString categories;  // Text11, hidden: the chosen shop category ids
  QString location;    // Text12, "province/city"
  QString postage;     // Text9, the postage template id
  QString nick;        // Text8, the seller nick (or its prompt)

  static OwnShop Read(const Ui& ui);
};

// Description options.
struct PictureOptions {
  bool onlyPictureSpace = false;  // Check3 "只下载淘宝空间图片"
  bool watermark = false;         // Check4 "使用水印"
  bool noDescriptionPictures = false;  // Check6 "不下载描述图片"

  static PictureOptions Read(const Ui& ui);
};

bool UseReplacementPairs(const Ui& ui);  // Check5 "使用替换"
bool RemoveItemLinks(const Ui& ui);      // Check8 "去掉商品链接"

}  // namespace rivulo
