// Address files of any bytes: decoded by their byte-order mark or as GBK,
// cut into fields that are parts of the text, and item ids taken from the
// fields that qualify.
#include "collect/addressfile.h"
#include "fuzz.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = rivulo::DecodeAddressFile(bytes);
  for (const QString& field : rivulo::AddressFileFields(text)) {
    fuzz::Check(text.contains(field), "a field is part of the text");
    fuzz::Check(!field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')),
                "a field holds no line end");
    if (!rivulo::IsImportableAddress(field)) continue;
    const auto id = rivulo::ItemIdFromUrl(field);
    fuzz::Check(id.has_value() && field.contains(*id), "an address gives its id");
  }
  return 0;
}
