#include "collect/listpage.h"

#include "web/slotpairs.h"
#include "web/text.h"

namespace rivulo {

namespace {

const QString kHttp = QStringLiteral("http://");

// TextBetween for a region: a missing or empty marker finds nothing.
QString RegionBetween(const QString& page, const QString& start, const QString& end) {
  if (start.isEmpty() || end.isEmpty()) return QString();
  return TextBetween(page, start, end);
}

QString RemoveEvery(QString text, const QString& part) {
  return part.isEmpty() ? text : ReplaceAll(std::move(text), part, QString());
}

}  // namespace

QStringList ReadUrlFinderParams(const QString& page) {
  QStringList params(kUrlFinderSlotCount);
  if (page.contains(kUrlFinderMarker) && page.contains(QLatin1Char('#'))) ReadSlotPairs(page, params);
  return params;
}

QString ShopRootAddress(const QString& address) {
  QString rest = ReplaceAll(address, kHttp, QString());
  const qsizetype slash = rest.indexOf(QLatin1Char('/'));
  if (slash >= 0) rest = rest.left(slash);
  return kHttp + rest;
}

QString ShopListAddress(const QString& address, const QStringList& params) {
  return ReplaceAll(params.value(finder::kShopListTemplate), QStringLiteral("{tburl}"),
                    ShopRootAddress(address));
}

QString CategoryListAddress(const QString& address, const QStringList& params) {
  const QString name = params.value(finder::kPageParamName);
  if (name.isEmpty()) return address;
  const qsizetype at = address.indexOf(name);
  if (at < 0) return address;
  const qsizetype from = at + name.size();
  const QString end = params.value(finder::kPageParamEnd);
  const qsizetype stop = end.isEmpty() ? -1 : address.indexOf(end, from);
  const QString value = stop < 0 ? address.mid(from) : address.mid(from, stop - from);
  const QString withSeparator = params.value(finder::kPageParamSeparator) + name + value;
  if (address.contains(withSeparator)) return ReplaceAll(address, withSeparator, QString());
  return ReplaceAll(address, name + value, QString());
}

QString PageCountText(const QString& page, const QStringList& params) {
  using namespace finder;
  const QString first = CleanText(ExtractAfterMarkers(page, params.value(kCountFirst),
                                                      params.value(kCountFirst + 1),
                                                      params.value(kCountFirst + 2)));
  if (!TrimBlanks(first).isEmpty()) return first;
  return CleanText(ExtractAfterMarkers(page, params.value(kCountSecond),
                                       params.value(kCountSecond + 1),
                                       params.value(kCountSecond + 2)));
}

bool HasItemRegion(const QString& page, const QStringList& params) {
  using namespace finder;
  for (const auto& [start, end] : {std::pair{kRegionAStart, kRegionAEnd},
                                   std::pair{kRegionBStart, kRegionBEnd},
                                   std::pair{kRegionCStart, kRegionCEnd}}) {
    const QString open = params.value(start);
    const QString close = params.value(end);
    if (open.isEmpty() || close.isEmpty()) continue;
    const qsizetype at = page.indexOf(open);
    if (at >= 0 && page.indexOf(close, at + open.size()) >= 0) return true;
  }
  return false;
}

ListPageCursor::ListPageCursor(const QString& page, const QStringList& params) : params_(params) {
  using namespace finder;
  struct Layout {
    char name;
    int start, end, marker;
  };
  static const Layout kLayouts[] = {{'A', kRegionAStart, kRegionAEnd, kItemMarkerA},
                                    {'B', kRegionBStart, kRegionBEnd, kItemMarkerB},
                                    {'C', kRegionCStart, kRegionCEnd, kItemMarkerC}};
  for (const Layout& l : kLayouts) {
    const QString region = RegionBetween(page, params.value(l.start), params.value(l.end));
    if (TrimBlanks(region).isEmpty()) continue;
    region_ = region;
    itemMarker_ = params.value(l.marker);
    layout_ = l.name;
    break;
  }
  // Each page takes the title markers of its own layout.
  if (layout_ == 'C') {
    titleFirst_ = params.value(kTitleCFirst);
    titleSecond_ = params.value(kTitleCSecond);
    titleEnd_ = params.value(kTitleCEnd);
  } else {
    titleFirst_ = params.value(kTitleAB);
    titleSecond_ = params.value(kTitleAB + 1);
    titleEnd_ = params.value(kTitleAB + 2);
  }
}

qsizetype ListPageCursor::Past(const QString& marker) const {
  if (marker.isEmpty()) return -1;
  const qsizetype at = region_.indexOf(marker, pos_);
  return at < 0 ? -1 : at + marker.size();
}

bool ListPageCursor::NextId(QString* id) {
  using namespace finder;
  if (layout_ == 0) return false;
  const QString idStart = params_.value(kIdStart);
  const QString idEnd = params_.value(kIdEnd);
  const QString secondEnd = params_.value(kIdSecondEnd);
  for (;;) {
    // Every round moves past one item marker, so the walk always ends.
    const qsizetype item = Past(itemMarker_);
    if (item < 0) return false;
    pos_ = item;
    const qsizetype begin = Past(idStart);
    if (begin < 0) continue;
    pos_ = begin;
    const qsizetype end = idEnd.isEmpty() ? -1 : region_.indexOf(idEnd, pos_);
    if (end < 0) continue;
    QString text = region_.mid(pos_, end - pos_);
    if (!IsNumber(text) && !secondEnd.isEmpty()) {
      const qsizetype cut = text.indexOf(secondEnd);
      if (cut >= 0) text = text.left(cut);
    }
    if (!IsNumber(text)) continue;
    *id = text;
    return true;
  }
}

QString ListPageCursor::TakeTitle() {
  const qsizetype first = Past(titleFirst_);
  if (first < 0) return QString();
  pos_ = first;
  const qsizetype second = Past(titleSecond_);
  if (second < 0) return QString();
  pos_ = second;
  const qsizetype end = titleEnd_.isEmpty() ? -1 : region_.indexOf(titleEnd_, pos_);
  if (end < 0) return QString();
  QString title = region_.mid(pos_, end - pos_);
  title = RemoveEvery(std::move(title), params_.value(finder::kTitleDrop1));
  title = RemoveEvery(std::move(title), params_.value(finder::kTitleDrop2));
  title = DecodeEntities(std::move(title));
  return ReplaceAll(std::move(title), QStringLiteral("  "), QString());
}

}  // namespace rivulo
