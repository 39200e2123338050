// Resolving what the address reader cannot read alone: a short link is
// fetched (redirects followed, within the setting's bound) and the address
// it ends on, or else the first item or shop address of the page it
// answers, is read again; a share code is asked of the platform and the
// address it stands for is read again. Each step is taken once: what a
// resolution leads to is never resolved in turn beyond one short link
// behind a share code, so that no chain of links can keep the program
// fetching.
#pragma once

#include <QString>

#include "net/address.h"

namespace rivulo {

class AppContext;

// An item, shop or category reading; kind Unknown with the refusal
// ShortLinkUnresolved or ShareCodeUnresolved when the link or code led
// nowhere. Readings of other kinds are given back as they are.
AddressReading ResolveAddress(AppContext& ctx, const AddressReading& reading);

// The message for a text the add action cannot use: the refusals of the
// resolution ask for the whole share text or the address.
QString UnresolvedAddressMessage(AddressRefusal refusal);

}  // namespace rivulo
