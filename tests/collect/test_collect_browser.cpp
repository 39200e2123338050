// The browser fallback of the add action with the real browser engine: a
// shop answers a plain client with an empty list page and leads a browser
// to the real list by a page script.
#include <QtTest>

#include "collect/collect.h"
#include "collect_world.h"
#include "shops.h"

using namespace rivulo;
using namespace collecttest;

class TestCollectBrowser : public QObject {
  Q_OBJECT

 public:
  // The browser engine shares its graphics context; this must be set before
  // the application object exists.
  static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

 private:
  CollectWorld w_;

 private Q_SLOTS:
  void initTestCase() {
    QJsonArray items{Item("40718263519", "样品", {{"nick", "scriptshop"}}), Item("53000000001", "第一件"), Item("53000000002", "第二件"),
                     Item("53000000003", "第三件")};
    QJsonArray shops{QJsonObject{
        {"nick", "scriptshop"},
        {"items", QJsonArray{"53000000001", "53000000002", "53000000003"}},
        {"pages", QJsonObject{{"per_page", 1}, {"layouts", "BAC"}, {"browser_only_pages", QJsonArray{0, 2}}}}}};
    // The long wait bounds the browser engine's first start as well.
    QVERIFY(w_.Start(QJsonObject{{"apps", KitApps()}, {"shops", shops}, {"items", items},
                                 {"testItem", "40718263519"}},
                     "30000"));
  }

  void blank_pages_resolved_by_the_browser() {
    w_.ui->SetText("Combo1", "整个店铺");
    w_.ui->SetText("Text2", w_.Root("scriptshop"));
    RunAdd(*w_.ctx, *w_.ui);
    QCOMPARE(w_.Entries(), (QStringList{ItemList::Entry("53000000001", "第一件"),
                                        ItemList::Entry("53000000002", "第二件"),
                                        ItemList::Entry("53000000003", "第三件")}));
    // The program itself fetched the real lists of the blank ones.
    QStringList fetched;
    for (const auto& r : w_.world.Shop("scriptshop")->Requests())
      if (r.path.rfind("/view/", 0) == 0) fetched << QString::fromStdString(r.target);
    const QString list = "/view/search.htm?search=y&orderType=newOn";
    QVERIFY2(fetched.count(list) >= 1, qPrintable(fetched.join(' ')));
    QVERIFY2(fetched.count(list + "&pageNo=2") >= 1, qPrintable(fetched.join(' ')));
    QCOMPARE(w_.LastStatus(), "网址采集完成，成功采集3条记录，重复记录0条");
  }
};

QTEST_MAIN(TestCollectBrowser)
#include "test_collect_browser.moc"
