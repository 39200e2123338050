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
// An address in the form PictureFetchAddress gives, the original with
// `originalPictures` (OriginalPictureAddress), stands in the entry: the MD5,
// the file name and the download all come from it.
QString PictureEntries(const QString& pictureText, const QString& closingTag, Layout layout,
                       bool originalPictures = true);

// Picture addresses as pages and item data hold them today: "http://",
// "https://" or protocol-relative "//host/..." (after blanks).
bool IsPictureAddress(QStringView address);
// The address to fetch: blanks around it removed, a protocol-relative
// address taken as "https:". Any other address is given back as it is.
QString PictureFetchAddress(const QString& address);
// The original of a thumbnail: the size, quality and format suffixes that
// picture hosts add after a picture's own name ("x.jpg_430x430q90.jpg_.webp",
// "x.jpg_q90.jpg", "x.png_.webp") removed, for an https address. A suffix
// goes only where what is left still ends in a picture name, so that a
// name that merely ends in a size ("T1ab_750x400.jpg") stays whole. An
// http address is kept as written: shops that still link pictures over
// http name them as they are stored, and their packs stay as they were.
QString OriginalPictureAddress(const QString& address);
// PictureFetchAddress, then OriginalPictureAddress when `original`.
QString PictureDownloadAddress(const QString& address, bool original);

// The description with lazily loaded pictures made plain: an <img> whose
// "data-ks-lazyload", "data-lazyload", "data-src" or "data-original" (first
// of them in this order) holds a picture address gets that address as its
// "src" (replacing the placeholder, or added), and the lazy attributes
// holding picture addresses are dropped. Every other byte stays; a description without such a tag
// comes back unchanged. One pass over the description.
QString ResolveLazyPictures(const QString& description);

// The picture-space markers of the service's marker text: several are
// separated by "|" ("/imgextra/|img.alicdn.com/"); empty pieces are left out.
QStringList PictureSpaceMarkers(const QString& markerText);
bool HoldsAnyMarker(const QString& text, const QStringList& markers);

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
                           // (several joined by "|", PictureSpaceMarkers)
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
// many further distinct ones were left out. An address that is no
// IsPictureAddress (after blanks), which no download would take, or that is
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
// has none. A protocol-relative address ("//host/a.jpg") does not count
// inside a longer one ("https://host/a.jpg"), which is listed on its own.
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
