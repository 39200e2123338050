// Description pictures on any description and markers: lazy pictures are
// made plain in one go, the list holds each downloadable address once, the local references replace
// them in one pass, tag removal agrees with the plain cut-and-search rule wherever no link closing
// is taken out, and the picture lists of the platform are read.
#include "export/adjust.h"
#include "export/pictures.h"
#include "fuzz.h"
#include "text/text.h"

namespace {

// Tag removal as the rule says it, cutting copies of the rest: the
// reference for inputs without "</a>" and "</A>".
QString PlainRemoveTags(const QString& html, const QString& key) {
  if (rivulo::TrimBlanks(html).isEmpty()) return QString();
  if (key.isEmpty()) return html;
  QString result;
  QString rest = html;
  qsizetype at;
  while ((at = rest.indexOf(key)) >= 0) {
    QString before = rest.left(at);
    const QString after = rest.mid(at + 1);
    const qsizetype open = before.lastIndexOf(QLatin1Char('<'));
    if (open >= 0) before.truncate(open);
    result += before;
    const qsizetype end = after.indexOf(QLatin1Char('>'));
    if (end < 0) return result;
    rest = after.mid(end + 1);
  }
  return result + rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QStringList p = fuzz::Parts(data, size, 3);
  const QString& description = p.at(0);

  // The service's markers, and markers from the input.
  const rivulo::DescriptionMarkers usual{QStringLiteral("<img"), QStringLiteral("/imgextra/"),
                                         QStringLiteral(">"), QStringLiteral("src=\""),
                                         QStringLiteral("\""), QStringLiteral("background=\""),
                                         QStringLiteral("\"")};
  const rivulo::DescriptionMarkers odd{p.at(1), p.at(2), QStringLiteral(">"), p.at(2),
                                       QStringLiteral("'"), p.at(1), QStringLiteral(" ")};
  for (const auto& markers : {usual, odd}) {
    int left = 0;
    const QString list = rivulo::DescriptionPictureList(description, markers, false, 20, &left);
    const QStringList addresses = list.isEmpty() ? QStringList() : list.split(QLatin1Char('\t'));
    fuzz::Check(addresses.size() <= 20, "the list keeps its cap");
    rivulo::PictureReplacements replacements;
    for (const QString& address : addresses) {
      fuzz::Check(rivulo::IsPictureAddress(address), "only downloadable addresses");
      fuzz::Check(addresses.count(address) == 1, "each address once");
      replacements.Add(address, QStringLiteral("L"));
    }
    replacements.Apply(description);
    rivulo::DescriptionPictureAddresses(list, {{QStringLiteral("img01"), QStringLiteral("img03")}});
  }

  // Lazy pictures made plain: a description without a lazy <img> comes
  // back as it was; doing it twice changes nothing more.
  const QString plain = rivulo::ResolveLazyPictures(description);
  fuzz::Check(rivulo::ResolveLazyPictures(plain) == plain, "lazy pictures resolved at once");
  rivulo::OriginalPictureAddress(rivulo::PictureFetchAddress(p.at(1)));

  for (const QString& key : {p.at(1), QStringLiteral("item.htm"), QStringLiteral("/imgextra/")}) {
    const QString removed = rivulo::RemoveTagsContaining(description, key);
    if (!description.contains(QLatin1String("</a>")) && !description.contains(QLatin1String("</A>")))
      fuzz::Check(removed == PlainRemoveTags(description, key), "tag removal as the plain rule");
  }
  rivulo::DescriptionCleanUp(description);

  for (const auto layout : {rivulo::Layout::Assistant4, rivulo::Layout::Assistant5, rivulo::Layout::Paipai}) {
    const QString items = rivulo::PictureEntries(description, QStringLiteral("</item_img>"), layout);
    const QString props = rivulo::PictureEntries(description, QStringLiteral("</prop_img>"), layout);
    rivulo::MainPicturesOf(items, props, layout);
  }
  return 0;
}
