/*
 * Reads shop list pages with the parameter slots of a url finder page: the free functions build a
 * shop's root and list addresses, strip the page parameter from a category address, find the page
 * count text and test for an item region. ListPageCursor picks the first of layouts A, B and C
 * whose region markers enclose non-blank text and sets up one MarkerFinder per marker over that
 * region. NextId and TakeTitleSpan share the position pos_, so each call searches on from where
 * the previous one stopped, and a title is looked for after the id just read.
 */
#include "collect/listpage.h"

#include "config/slotpairs.h"
#include "text/text.h"

namespace rivulo {

namespace {

const QString kHttp = QStringLiteral("http://");

// TextBetween for a region: a missing or empty marker finds nothing.
QString RegionBetween(const QString& page, const QString& start, const QString& end) {
  if (start.isEmpty() || end.isEmpty()) return QString();
  return TextBetween(page, start, end);
}

// An empty part leaves the text as it is rather than being handed to ReplaceAll.
QString RemoveEvery(QString text, const QString& part) {
  return part.isEmpty() ? text : ReplaceAll(std::move(text), part, QString());
}

}  // namespace

QStringList ReadUrlFinderParams(const QString& page) {
  QStringList params(kUrlFinderSlotCount);
  // Without the finder marker and a '#' the page gives kUrlFinderSlotCount empty slots.
  if (page.contains(kUrlFinderMarker) && page.contains(QLatin1Char('#'))) ReadSlotPairs(page, params);
  return params;
}

QString ShopRootAddress(const QString& address) {
  const QLatin1String https("https://");
  if (address.startsWith(https)) {
    const qsizetype slash = address.indexOf(QLatin1Char('/'), https.size());
    return slash < 0 ? address : address.left(slash);
  }
  QString rest = ReplaceAll(address, kHttp, QString());
  const qsizetype slash = rest.indexOf(QLatin1Char('/'));
  if (slash >= 0) rest = rest.left(slash);
  return kHttp + rest;
}

QString ShopListAddress(const QString& address, const QStringList& params) {
  // A missing template slot gives an empty address.
  return ReplaceAll(params.value(finder::kShopListTemplate), QStringLiteral("{tburl}"),
                    ShopRootAddress(address));
}

// Removes the page parameter and its value; for example, name "page=", end "&" and separator "&"
// turn "a=1&page=3&b=2" into "a=1&b=2". The separator form is tried first so that no doubled
// separator is left behind.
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
  // Only the marker pair is checked here; unlike the constructor, the text between the markers may
  // be blank.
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

ListPageCursor::ListPageCursor(const QString& page, const QStringList& params,
                               const AddressReaderOptions* links)
    : params_(params), links_(links) {
  using namespace finder;
  struct Layout {
    char name;
    int start, end, marker;
  };
  static const Layout kLayouts[] = {{'A', kRegionAStart, kRegionAEnd, kItemMarkerA},
                                    {'B', kRegionBStart, kRegionBEnd, kItemMarkerB},
                                    {'C', kRegionCStart, kRegionCEnd, kItemMarkerC}};
  QString itemMarker;
  // The first layout with non-blank region text wins; when none has any, layout_ and region_ are
  // not set here.
  for (const Layout& l : kLayouts) {
    const QString region = RegionBetween(page, params.value(l.start), params.value(l.end));
    if (TrimBlanks(region).isEmpty()) continue;
    region_ = region;
    itemMarker = params.value(l.marker);
    layout_ = l.name;
    break;
  }
  // The finders search the chosen region only, never the whole page.
  item_.emplace(region_, itemMarker);
  idStart_.emplace(region_, params.value(kIdStart));
  idEnd_.emplace(region_, params.value(kIdEnd));
  idSecondEnd_.emplace(region_, params.value(kIdSecondEnd));
  // Each page takes the title markers of its own layout.
  const bool c = layout_ == 'C';
  titleFirst_.emplace(region_, params.value(c ? kTitleCFirst : kTitleAB));
  titleSecond_.emplace(region_, params.value(c ? kTitleCSecond : kTitleAB + 1));
  titleEnd_.emplace(region_, params.value(c ? kTitleCEnd : kTitleAB + 2));
}

// Past gives the position just after the marker from pos_ and Next gives the marker's start; an
// empty marker slot gives -1, so that step fails.
qsizetype ListPageCursor::Past(MarkerFinder& marker) const {
  return marker.Marker().isEmpty() ? -1 : marker.Past(pos_);
}

qsizetype ListPageCursor::Next(MarkerFinder& marker) const {
  return marker.Marker().isEmpty() ? -1 : marker.Find(pos_);
}

bool ListPageCursor::NextId(QString* id) {
  if (layout_ == 0) return false;
  // An id text longer than this is no item number; it is not even copied,
  // so that ids that all run to one far end marker cost nothing each.
  constexpr qsizetype kLongestId = 64;
  const auto number = [&](qsizetype from, qsizetype to) {
    return to - from <= kLongestId && IsNumber(region_.mid(from, to - from));
  };
  for (;;) {
    // Every round moves past one item marker, so the walk always ends.
    const qsizetype item = Past(*item_);
    if (item < 0) return false;
    pos_ = item;
    const qsizetype begin = Past(*idStart_);
    // With link options, an item whose id start marker is missing, or first appears at or after
    // the next item marker, has no id of its own and is read through the first item address found
    // in its part.
    if (links_) {
      const qsizetype next = Next(*item_);
      if (begin < 0 || (next >= 0 && begin - idStart_->Marker().size() >= next)) {
        // Only this item's part of the region is read, so that the walk
        // still reads each part once.
        const qsizetype stop = next < 0 ? region_.size() : next;
        AddressReading link;
        while (pos_ < stop) {
          qsizetype end = -1;
          // end is the offset past the address found; addresses of other kinds are stepped over
          // until an item address or the part's end.
          link = FindAddressInPage(QStringView(region_).mid(pos_, stop - pos_), *links_, &end);
          if (end < 0) break;
          pos_ += end;
          if (link.kind == AddressKind::Item) break;
        }
        if (link.kind != AddressKind::Item) continue;
        *id = link.id;
        return true;
      }
    }
    if (begin < 0) continue;
    pos_ = begin;
    const qsizetype end = Next(*idEnd_);
    if (end < 0) continue;
    qsizetype stop = end;
    // For example, if the id end marker lies far away, "12345&x..." is no number, and a second end
    // marker "&" inside it cuts the id to "12345".
    if (!number(pos_, stop)) {
      // The id runs to the second end marker when that lies inside it.
      const qsizetype cut = Next(*idSecondEnd_);
      if (cut >= 0 && cut + idSecondEnd_->Marker().size() <= end) stop = cut;
    }
    if (!number(pos_, stop)) continue;
    *id = region_.mid(pos_, stop - pos_);
    return true;
  }
}

ListPageCursor::Span ListPageCursor::TakeTitleSpan() {
  // Each marker found moves pos_ forward; when a later marker is missing, the empty Span is
  // returned and pos_ stays past the last marker found.
  const qsizetype first = Past(*titleFirst_);
  if (first < 0) return {};
  pos_ = first;
  const qsizetype second = Past(*titleSecond_);
  if (second < 0) return {};
  pos_ = second;
  const qsizetype end = Next(*titleEnd_);
  if (end < 0) return {};
  return {pos_, end};
}

QString ListPageCursor::TitleText(const Span& span) const {
  constexpr qsizetype kLongestTitle = 65536;
  // A reversed span or one longer than 65536 characters gives an empty title.
  if (span.to < span.from || span.to - span.from > kLongestTitle) return QString();
  QString title = region_.mid(span.from, span.to - span.from);
  title = RemoveEvery(std::move(title), params_.value(finder::kTitleDrop1));
  title = RemoveEvery(std::move(title), params_.value(finder::kTitleDrop2));
  title = DecodeEntities(std::move(title));
  // Every pair of spaces is removed, so "a  b" becomes "ab" and four spaces vanish entirely.
  return ReplaceAll(std::move(title), QStringLiteral("  "), QString());
}

}  // namespace rivulo
