// A shop's list pages read by the walk parameters of the URL-finder page,
// both from the input: the walk of a page ends, every id it gives is a
// number found in the page, and the list addresses are made without fault.
#include "collect/listpage.h"
#include "fuzz.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QStringList p = fuzz::Parts(data, size, 3);
  const QStringList params = rivulo::ReadUrlFinderParams(rivulo::kUrlFinderMarker + p.at(0));
  const QString& page = p.at(1);

  rivulo::PageCountText(page, params);
  rivulo::ShopListAddress(p.at(2), params);
  rivulo::CategoryListAddress(p.at(2), params);

  rivulo::ListPageCursor cursor(page, params);
  QString id;
  qsizetype found = 0;
  while (cursor.NextId(&id)) {
    fuzz::Check(rivulo::IsNumber(id) && page.contains(id), "an id is a number of the page");
    fuzz::Check(++found <= page.size(), "the walk moves on");
    if (found % 2) cursor.TakeTitle();
  }
  return 0;
}
