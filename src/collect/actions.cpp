#include "collect/actions.h"

#include <QStringList>

#include "collect/collect.h"

#include "shell/context.h"
#include "web/files.h"
#include "web/text.h"

namespace rivulo {

void SetControlsEnabled(Ui& ui, const QStringList& controls, bool enabled) {
  for (const QString& name : controls) ui.SetEnabled(name, enabled);
}

void AppendItem(AppContext& ctx, const QString& id, const QString& title) {
  ctx.items.Append(ItemList::Entry(TrimBlanks(id), title));
  ctx.ui.SetText(QStringLiteral("Label8"), ItemList::CountLabel(ctx.items.Count()));
  ctx.ui.Pump();
}

QString DefaultCsvPath(const AppContext& ctx) {
  const QDateTime now = ctx.clock();
  const QString name = QString::number(now.date().year()) + QString::number(now.date().month()) +
                       QString::number(now.date().day()) + QString::number(now.time().hour()) +
                       QString::number(now.time().minute()) + QStringLiteral(".csv");
  return JoinPath(ctx.folder, name);
}

}  // namespace rivulo

namespace rivulo {

QString CapReport(long long pageCount, long long pagesNotRead, long long notWritten) {
  QStringList parts;
  if (pagesNotRead > 0)
    parts << QStringLiteral("商品列表共%1页，超过读取上限，其余%2页没有读取")
                 .arg(pageCount)
                 .arg(pagesNotRead);
  if (notWritten > 0)
    parts << QStringLiteral("超出的网址文件已满，%1条网址没有记录").arg(notWritten);
  return parts.join(QStringLiteral("；"));
}

}  // namespace rivulo
