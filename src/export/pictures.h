// An item's pictures: the picture lists of the platform turned into the
// picture column and the addresses to download, and the pictures referenced
// in the description HTML found by the service's markers.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "export/options.h"

namespace rivulo {

// One entry per picture of a picture list (the item-picture or
// property-picture read after entity decoding), in the form of the layout:
//   4.x item      md5:0:position:|address;     property  md5:1:0:properties|address;
//   5.x item      md5:1:position:|address;     property  md5:2:0:properties|address;
//   Paipai        address;
// md5 is the lower-case MD5 of the address. The closing tag ("</item_img>"
// or "</prop_img>") separates the pictures and tells the kinds apart.
QString PictureEntries(const QString& pictureText, const QString& closingTag, Layout layout);

struct MainPictures {
  // Per picture its entry up to "|", then ";" (empty in the Paipai layout).
  QString pictureField;
  // What to download, in entry order; the piece after the last ";" is empty
  // and counts as one.
  QStringList addresses;
};
// 4.x and 5.x: the item entries followed by the property entries. Paipai:
// the item entries alone (an empty text still gives one empty piece).
MainPictures MainPicturesOf(const QString& itemEntries, const QString& propertyEntries,
                            Layout layout);

// The markers that find pictures in description HTML.
struct DescriptionMarkers {
  QString tagMarker;       // opens a picture tag (the service's run text)
  QString spaceMarker;     // marks addresses in Taobao's picture space
  QString tagEnd;          // settings slot 29
  QString addressBefore;   // slot 30
  QString addressAfter;    // slot 31
  QString referenceBefore; // slot 32
  QString referenceAfter;  // slot 33
};

// The description's picture addresses joined by TAB, each once: first those
// inside picture tags, then the other references (cut before a "?"). With
// `onlyPictureSpace` an address without the picture-space marker is left
// out; an address the list already holds as part of its text is left out.
// The markers are found whatever their letter case (<IMG SRC=, <img src=).
// When the address markers put the address in quotes (slot 30 ends in the
// quote that slot 31 is), it may stand in double quotes, single quotes or
// none, and then runs to a blank or ">". The scan is linear in the
// description. At most `limit` addresses are listed; `left` receives how
// many further distinct ones were left out. An address that does not begin
// with "http://" (after blanks), which no download would take, or that is
// longer than kLongestPictureAddress, is not listed.
constexpr int kDefaultDescriptionPictures = 500;
constexpr qsizetype kLongestPictureAddress = 2048;
QString DescriptionPictureList(const QString& description, const DescriptionMarkers& markers,
                               bool onlyPictureSpace, int limit = kDefaultDescriptionPictures,
                               int* left = nullptr);

// A picture-server label rewrite: "from." becomes "to.".
struct HostRewrite {
  QString from;
  QString to;
};
// The list after the rewrites, split into the addresses to fetch.
QStringList DescriptionPictureAddresses(const QString& list, const QList<HostRewrite>& rewrites);

// The description with every occurrence of a picture address replaced. Only
// an occurrence that is the whole address counts: one that a longer address
// continues ("a.jpg" inside "a.jpg_60x60.jpg", which is listed and replaced
// on its own) is left alone, so that no reference is turned into the name of
// a file that does not exist. A query or fragment right after the address
// ("?v=2", cut off when the address was found) goes with it: a local copy
// has none.
QString ReplacePictureAddress(const QString& description, const QString& address,
                              const QString& replacement);

// Several such replacements made in one pass over the description: each
// address in the order added, the earlier one winning where two occurrences
// would overlap. The local references of a description with hundreds of
// pictures are thus written without reading the description once per
// picture.
class PictureReplacements {
 public:
  void Add(const QString& address, const QString& replacement);
  QString Apply(const QString& description) const;
  bool IsEmpty() const { return pairs_.isEmpty(); }

 private:
  QList<std::pair<QString, QString>> pairs_;
};

// The address that replaces a picture-space picture that could not be
// fetched: a 16 by 16 icon on the placeholder host.
QString PlaceholderPictureAddress(const QString& host);

// The main picture file of the Taobao layouts: md5 + ".tbi".
QString MainPictureFileName(const QString& address);
// The Paipai picture name without type code: "{" + md5 + "}.".
QString PaipaiPictureName(const QString& address);

}  // namespace rivulo
