/*
 * Small helpers shared by the collect actions. They turn the context's clock, a chosen mode label
 * and the add action's progress counts into item-list entries, a CSV file name and the status and
 * cap texts the window shows. None keeps state of its own: each reads or changes only the
 * AppContext or the values passed in.
 */
#include "collect/actions.h"

#include <QStringList>

#include "collect/collect.h"
#include "context/context.h"
#include "files/files.h"
#include "text/text.h"

namespace rivulo {

// The id is trimmed and the title kept as given; the prompts are pumped after each append, so the
// window shows entries one by one during a long walk.
void AppendItem(AppContext& ctx, const QString& id, const QString& title) {
  ctx.items.Append(ItemList::Entry(TrimBlanks(id), title));
  ctx.prompts.Pump();
}

QString DefaultCsvPath(const AppContext& ctx) {
  // The fields are joined unpadded in the order year, month, day, hour, minute, so the name's
  // length varies with the time.
  const QDateTime now = ctx.clock();
  const QString name = QString::number(now.date().year()) + QString::number(now.date().month()) +
                       QString::number(now.date().day()) + QString::number(now.time().hour()) +
                       QString::number(now.time().minute()) + QStringLiteral(".csv");
  return JoinPath(ctx.folder, name);
}

CollectionMode CollectionModeOf(const QString& text) {
  if (text == QStringLiteral("单件商品")) return CollectionMode::Item;
  if (text == QStringLiteral("整个店铺")) return CollectionMode::Shop;
  // Any other text, the empty one included, falls back to Category.
  return CollectionMode::Category;
}

QString AddStatusText(const AddProgress& p) {
  switch (p.phase) {
    case AddProgress::Phase::Collecting:
      return QStringLiteral("正在采集网址...");
    case AddProgress::Phase::Overflow:
      return QStringLiteral("共需采集商品列表") + QString::number(p.pages) +
             QStringLiteral("页，正在采集第") + QString::number(p.page) +
             QStringLiteral("页，超出的商品网址") + QString::number(p.overflow) +
             QStringLiteral("条");
    case AddProgress::Phase::Done:
      // The add run's counter counts overflow lines as well as entries, so it only passes
      // kAddLimit when addresses went to the overflow file; then the line reports that counter and
      // the overflow, otherwise the item list's entry count.
      if (p.added > kAddLimit)
        return QStringLiteral("网址采集完成，成功采集") + QString::number(p.added) +
               QStringLiteral("条记录，重复记录") + QString::number(p.duplicates) +
               QStringLiteral("条，超出的") + QString::number(p.overflow) + QStringLiteral("条");
      return QStringLiteral("网址采集完成，成功采集") + QString::number(p.entries) +
             QStringLiteral("条记录，重复记录") + QString::number(p.duplicates) +
             QStringLiteral("条");
  }
  // Reached only for a phase value outside the enumerators handled above.
  return QString();
}

}  // namespace rivulo

namespace rivulo {

// Each count that is above zero adds one clause, and the clauses are joined with a full-width
// semicolon. For example, 50 pages with 20 unread and 0 unwritten give only the page clause; both
// at zero give "".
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
