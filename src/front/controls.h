// The main window's controls as values: their names, initial texts and
// states. The window builds its widgets from this table; HeadlessUi keeps
// the same values without widgets.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rivulo {

struct ControlInitial {
  QString name;
  QString text;  // caption or initial text
  bool checked;  // check boxes and option buttons
  bool enabled;
};

// Every named control of the main window whose value or state an action
// reads or sets. `itemHost` gives the example address of Text2,
// `primaryHost` ("http://host", may be empty) the link Label3 shows: the
// companion web service's root address.
QList<ControlInitial> MainWindowControls(const QString& itemHost,
                                         const QString& primaryHost = QString());

// The collection modes of Combo1, in the order of its list.
inline const QStringList kCollectionModes = {QStringLiteral("整个店铺"), QStringLiteral("店铺分类"),
                                             QStringLiteral("单件商品")};

// The example item of the address box at start.
inline const QString kExampleItemId = QStringLiteral("40718263519");

}  // namespace rivulo
