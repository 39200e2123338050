#include "collect/resolve.h"

#include "context/context.h"
#include "net/http.h"
#include "platform/top.h"

namespace rivulo {

namespace {

bool Names(const AddressReading& r) {
  return r.kind == AddressKind::Item || r.kind == AddressKind::Shop ||
         r.kind == AddressKind::Category;
}

AddressReading Unresolved(AddressRefusal why, const QString& address) {
  AddressReading r;
  r.refusal = why;
  r.address = address;
  return r;
}

// The address a short link ends on, or the first one in the page it
// answers; never a further short link.
AddressReading FollowShortLink(AppContext& ctx, const QString& link,
                               const AddressReaderOptions& options) {
  const int redirects = ctx.config.Number(QStringLiteral("collect/short_link_redirects"));
  // The item or shop page a redirect names is not fetched: its address
  // is all that is needed.
  const Http::LeadAnswer answer = ctx.http.FollowLink(
      link, kLongWait, redirects,
      [&options](const QString& target) { return Names(ReadOneAddress(target, options)); });
  if (!answer.ok) return Unresolved(AddressRefusal::ShortLinkUnresolved, link);
  const AddressReading landed = ReadOneAddress(answer.finalAddress, options);
  if (Names(landed)) return landed;
  const AddressReading inPage = FindAddressInPage(answer.text, options);
  if (Names(inPage)) return inPage;
  return Unresolved(AddressRefusal::ShortLinkUnresolved, link);
}

}  // namespace

AddressReading ResolveAddress(AppContext& ctx, const AddressReading& reading) {
  const AddressReaderOptions options = AddressReaderOptionsOf(ctx.config);
  if (reading.kind == AddressKind::ShortLink) return FollowShortLink(ctx, reading.address, options);
  if (reading.kind != AddressKind::ShareCode) return reading;
  const QString address = ctx.top().ShareCodeAddress(reading.shareCode);
  const AddressReading stands = ReadOneAddress(address, options);
  if (Names(stands)) return stands;
  // The platform may give the short link the code was made from.
  if (stands.kind == AddressKind::ShortLink) {
    const AddressReading followed = FollowShortLink(ctx, stands.address, options);
    if (Names(followed)) return followed;
  }
  return Unresolved(AddressRefusal::ShareCodeUnresolved, address);
}

QString UnresolvedAddressMessage(AddressRefusal refusal) {
  if (refusal == AddressRefusal::ShareCodeUnresolved)
    return QStringLiteral("无法识别这个淘口令，请粘贴完整的分享文字或商品网址");
  if (refusal == AddressRefusal::ShortLinkUnresolved)
    return QStringLiteral("无法打开这个短链接，请粘贴完整的分享文字或商品网址");
  return QStringLiteral("输入的商品网址有误，请检查！");
}

}  // namespace rivulo
