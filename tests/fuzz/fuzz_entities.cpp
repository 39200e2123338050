// DecodeEntities in one pass gives exactly what the eight replacements, one
// after the other over the whole text, give.
#include "fuzz.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = fuzz::Text(data, size);
  QString expected = text;
  static const std::pair<const char16_t*, const char16_t*> kEntities[] = {
      {u"&quot;", u"\""}, {u"&amp;", u"&"},     {u"&lt;", u"<"},          {u"&gt;", u">"},
      {u"&nbsp;", u" "},  {u"&middot;", u"."}, {u"&times;", u"\u00D7"}, {u"&beta;", u"\u03B2"},
  };
  for (const auto& [entity, replacement] : kEntities)
    expected.replace(QString::fromUtf16(entity), QString::fromUtf16(replacement));
  fuzz::Check(rivulo::DecodeEntities(text) == expected, "one pass as eight replacements");
  return 0;
}
