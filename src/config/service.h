// The companion web service: its settings slots and the addresses of its
// pages. Every page lies under "/soft/velmora/" on the primary or the mirror
// host; pages under the service folder F are "/soft/velmora/" + F + page.
#pragma once

#include <QString>
#include <QStringList>

namespace rivulo {

constexpr int kServiceSettingsCount = 43;

// The 43 slots received from the settings page at start-up. Slot 0 starts as
// "bb1.0", the others empty.
QStringList InitialServiceSettings();

// Slots that the program reads.
namespace slot {
constexpr int kGateway = 0;
constexpr int kScrambledFolder = 1;  // later: the chosen App Secret
constexpr int kChosenSecret = 1;
constexpr int kChosenKey = 2;
constexpr int kSignMethod = 3;
constexpr int kVersion = 4;
constexpr int kFormat = 5;
constexpr int kTestItem = 7;
constexpr int kPictureTagEnd = 29;
constexpr int kPictureAddressBefore = 30;
constexpr int kPictureAddressAfter = 31;
constexpr int kReferenceBefore = 32;
constexpr int kReferenceAfter = 33;
constexpr int kHelpPage = 34;
constexpr int kCredentialScanBound = 35;
constexpr int kLinkRemovalKey = 36;
}  // namespace slot

inline const QString kServicePrefix = QStringLiteral("/soft/velmora/");

// host + "/soft/velmora/" + page
QString ServicePage(const QString& host, const QString& page);
// host + "/soft/velmora/" + folder + page
QString ServiceFolderPage(const QString& host, const QString& folder, const QString& page);

}  // namespace rivulo
