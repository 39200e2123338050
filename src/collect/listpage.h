// Reading a shop's item-list pages by the walk parameters of the companion
// web service's URL-finder page.
//
// The URL-finder page is a value "#" index "#" text of 51 slots: the list
// address template, the page parameter of category addresses, two sets of
// page-count markers, three item-region layouts (A, B, C) with their item
// markers, the id markers and two sets of title markers. A page is read by
// string search only; an empty marker is never "found" (searching for it
// would match at once and the walk would make no progress).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "net/address.h"
#include "text/text.h"

namespace rivulo {

constexpr int kUrlFinderSlotCount = 51;

// Slot numbers of the URL-finder page.
namespace finder {
constexpr int kShopListTemplate = 0;  // "{tburl}" stands for the shop's root address
constexpr int kPageParamName = 1;
constexpr int kPageParamEnd = 2;
constexpr int kPageParamSeparator = 3;
constexpr int kCountFirst = 4;  // 4, 5, 6
constexpr int kPageJoin = 7;
constexpr int kRegionAStart = 8;
constexpr int kRegionAEnd = 9;
constexpr int kItemMarkerA = 10;
constexpr int kIdStart = 11;
constexpr int kIdEnd = 12;
constexpr int kIdSecondEnd = 13;
constexpr int kRegionBStart = 14;
constexpr int kRegionBEnd = 15;
constexpr int kItemMarkerB = 16;
constexpr int kTitleAB = 17;  // 17, 18, 19
constexpr int kTitleDrop1 = 20;
constexpr int kTitleDrop2 = 21;
constexpr int kRegionCStart = 22;
constexpr int kRegionCEnd = 23;
constexpr int kItemMarkerC = 24;
constexpr int kTitleCSecond = 25;
constexpr int kTitleCEnd = 26;
constexpr int kTitleCFirst = 27;
constexpr int kCountSecond = 28;  // 28, 29, 30
}  // namespace finder

// The marker of a genuine URL-finder page.
inline const QString kUrlFinderMarker = QStringLiteral("找网址参数");

// 51 empty slots filled from a URL-finder page text; an answer without the
// marker or without "#" leaves them empty.
QStringList ReadUrlFinderParams(const QString& page);

// The shop's root address of an address: every "http://" removed, the rest
// cut before its first "/", "http://" put in front; an "https://" address
// cut before the first "/" after its host.
QString ShopRootAddress(const QString& address);
// The whole-shop list address: slot 0 with every "{tburl}" replaced.
QString ShopListAddress(const QString& address, const QStringList& params);
// A category address without its page parameter (slots 1 to 3).
QString CategoryListAddress(const QString& address, const QStringList& params);

// The page count text of a list page: the first marker set, else the second,
// through CleanText. "" when neither gives one.
QString PageCountText(const QString& page, const QStringList& params);

// Whether the page holds one of the item regions, opened and closed, even
// an empty one: a page without any is not a list page (a notice, an error
// page, a page cut off).
bool HasItemRegion(const QString& page, const QStringList& params);

// Walks the items of one list page. The walk keeps one position in the
// region: after an item marker, after the id start marker, and, when a
// title is taken, after the title markers, so that what is found next
// depends on what was taken before, exactly as a cut-and-search reader does.
class ListPageCursor {
 public:
  // With `links`, an item whose links the id markers do not find (no id
  // start marker before the next item marker: links written as today's
  // shops write them, "//host/item.htm?spm=…&id=N") takes the id of the
  // first item address among its links, read by the address reader.
  ListPageCursor(const QString& page, const QStringList& params,
                 const AddressReaderOptions* links = nullptr);
  ListPageCursor(const ListPageCursor&) = delete;
  ListPageCursor& operator=(const ListPageCursor&) = delete;

  // Which layout the page's region was found in: 'A', 'B', 'C', or 0 when
  // the page has no region.
  char Layout() const { return layout_; }

  // Advances to the next item with a numeric id; false when the page ends.
  // The id is as found (untrimmed).
  bool NextId(QString* id);

  // The title of the current item from the page: the three title markers of
  // the page's layout from the current position (the position moves past
  // the first two as they are found), then slots 20 and 21 removed, entities
  // decoded and every double blank removed. "" when a marker is missing.
  QString TakeTitle() { return TitleText(TakeTitleSpan()); }

  // TakeTitle in two steps, so that a caller copies only the titles it
  // keeps: the span moves the position as TakeTitle does; the text is the
  // cleaned title of a span ("" for none, and for a span longer than any
  // title, 65536 characters).
  struct Span {
    qsizetype from = 0;
    qsizetype to = -1;
  };
  Span TakeTitleSpan();
  QString TitleText(const Span& span) const;

 private:
  // The position just past the next marker at or after pos_, or -1; an
  // empty marker is never found.
  qsizetype Past(MarkerFinder& marker) const;
  // The next marker at or after pos_, or -1; an empty marker is never found.
  qsizetype Next(MarkerFinder& marker) const;

  const QStringList& params_;
  const AddressReaderOptions* links_;
  QString region_;
  char layout_ = 0;
  qsizetype pos_ = 0;
  // Each marker is searched for with its own finder, so that the walk of a
  // page reads the region once per marker, found or missing.
  std::optional<MarkerFinder> item_, idStart_, idEnd_, idSecondEnd_;
  std::optional<MarkerFinder> titleFirst_, titleSecond_, titleEnd_;
};

}  // namespace rivulo
