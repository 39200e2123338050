/*
 * Builds the companion service's start-up slot table and its page addresses by joining host, fixed
 * prefix, optional folder and page.
 */
#include "config/service.h"

namespace rivulo {

QStringList InitialServiceSettings() {
  QStringList settings(kServiceSettingsCount);
  settings[0] = QStringLiteral("bb1.0");
  return settings;
}

QString ServicePage(const QString& host, const QString& page) {
  // Plain joining, so the host must not end in "/", since the prefix begins with one.
  return host + kServicePrefix + page;
}

QString ServiceFolderPage(const QString& host, const QString& folder, const QString& page) {
  return host + kServicePrefix + folder + page;
}

}  // namespace rivulo
