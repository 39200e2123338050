// rivulo-screenshots: the program's windows as a seller meets them, saved as
// pictures for the guides (scripts/screenshots runs it under Xvfb against
// the offline world):
//
//   rivulo-screenshots --app-dir DIR --shop URL --csv FILE --out FOLDER
//
// It starts as the program does (Qt's Chinese texts, the drawn icon, the
// start-up sequence over DIR), then clicks through the main window: adds the
// shop (which ends with a status line, no message), opens the import's file dialog, exports to FILE
// in the 5.x layout, and opens the watermark, App parameter and replacement windows. Every window
// and dialog that appears is saved under the name given before the click that opens it, then closed
// (a message box with its first button). Exit status 0 when every picture was saved.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "files/files.h"
#include "shell/window/actions.h"
#include "shell/window/main_window.h"
#include "skin/icon.h"
#include "text/translations.h"

namespace {

// Saves each window that appears under the next name, then closes it.
class Photographer : public QObject {
 public:
  Photographer(QWidget* main, QString folder) : main_(main), folder_(std::move(folder)) {}

  // The name of the next window that appears.
  void Expect(const QString& name) { names_.append(name); }
  bool Save(QWidget* window, const QString& name) {
    const bool saved = window->grab().save(QDir(folder_).filePath(name));
    std::fprintf(stderr, "rivulo-screenshots: %s %s\n", saved ? "saved" : "could not save",
                 qPrintable(name));
    if (!saved) failed_ = true;
    return saved;
  }
  bool Failed() const { return failed_ || !names_.isEmpty(); }
  void Forget() { names_.clear(); }
  // Runs `step` on the window saved as `name` before it is closed.
  void Before(const QString& name, std::function<void(QWidget*)> step) { steps_[name] = step; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::Show || !window || window == main_ || !window->isWindow())
      return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    if (shown_.contains(window)) return false;
    shown_.append(window);
    const QString name = names_.isEmpty() ? QStringLiteral("unexpected-%1.png").arg(shown_.size())
                                          : names_.takeFirst();
    // After the show has finished: laid out and painted once.
    QTimer::singleShot(0, window, [this, window, name] {
      Save(window, name);
      if (steps_.contains(name)) steps_.value(name)(window);
      if (auto* box = qobject_cast<QMessageBox*>(window)) {
        const QList<QAbstractButton*> buttons = box->buttons();
        if (!buttons.isEmpty()) buttons.first()->click();
      } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->reject();
      } else {
        window->close();
      }
    });
    return false;
  }

 private:
  QWidget* main_;
  QString folder_;
  QStringList names_;
  QList<QWidget*> shown_;
  QMap<QString, std::function<void(QWidget*)>> steps_;
  bool failed_ = false;
};

QString Option(const QStringList& args, const QString& name) {
  const qsizetype at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

struct Options {
  QString folder;  // --app-dir
  QString shop;    // --shop
  QString csv;     // --csv
  QString out;     // --out
  bool Complete() const {
    return !folder.isEmpty() && !shop.isEmpty() && !csv.isEmpty() && !out.isEmpty();
  }
};

Options OptionsOf(const QStringList& args) {
  return {Option(args, QStringLiteral("--app-dir")), Option(args, QStringLiteral("--shop")),
          Option(args, QStringLiteral("--csv")), Option(args, QStringLiteral("--out"))};
}

QWidget* Control(rivulo::MainWindow& window, const char* name) {
  return window.findChild<QWidget*>(QString::fromLatin1(name));
}

void Click(rivulo::MainWindow& window, const char* name) {
  auto* button = qobject_cast<QAbstractButton*>(Control(window, name));
  if (button) button->click();
  QCoreApplication::processEvents();
}

// The clicks through the main window, each window they open announced to
// the photographer first.
void TakeTour(rivulo::MainWindow& window, Photographer& photographer, const Options& options) {
  // The window as it opens.
  photographer.Save(&window, QStringLiteral("main-window.png"));

  // 添加网址: the whole demo shop.
  qobject_cast<QComboBox*>(Control(window, "Combo1"))->setCurrentIndex(0);
  qobject_cast<QLineEdit*>(Control(window, "Text2"))->setText(options.shop);
  Click(window, "Command7");
  photographer.Save(&window, QStringLiteral("main-window-items.png"));

  // 导入网址: Qt's file dialog in Chinese, with the filter shown once.
  photographer.Expect(QStringLiteral("file-dialog.png"));
  Click(window, "Command2");

  // 制作复制数据 in the 5.x layout.
  qobject_cast<QRadioButton*>(Control(window, "Option3"))->setChecked(true);
  qobject_cast<QLineEdit*>(Control(window, "Text1"))->setText(options.csv);
  photographer.Expect(QStringLiteral("export-message.png"));
  Click(window, "Command12");
  photographer.Save(&window, QStringLiteral("main-window-exported.png"));

  // The settings windows; the watermark window's "取色" opens Qt's colour
  // dialog.
  photographer.Before(QStringLiteral("watermark-window.png"), [&photographer](QWidget* form) {
    auto* pick = form->findChild<QAbstractButton*>(QStringLiteral("PickColour"));
    if (!pick) return;
    photographer.Expect(QStringLiteral("colour-dialog.png"));
    pick->click();
  });
  photographer.Expect(QStringLiteral("watermark-window.png"));
  Click(window, "Command6");
  photographer.Expect(QStringLiteral("app-parameters-window.png"));
  Click(window, "Command15");
  photographer.Expect(QStringLiteral("replacement-window.png"));
  Click(window, "Command4");
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  rivulo::LoadQtTranslations();
  QApplication::setWindowIcon(rivulo::AppIcon());

  const Options options = OptionsOf(app.arguments());
  if (!options.Complete()) {
    std::fputs("usage: rivulo-screenshots --app-dir DIR --shop URL --csv FILE --out FOLDER\n",
               stderr);
    return 2;
  }
  QDir().mkpath(options.out);
  rivulo::SetApplicationFolder(options.folder);

  rivulo::MainWindow window(rivulo::ApplicationFolder());
  rivulo::WireProgramActions(window);
  Photographer photographer(&window, options.out);
  app.installEventFilter(&photographer);
  photographer.Expect(QStringLiteral("startup-message.png"));  // only when start-up tells one
  if (!rivulo::RunWindowStartup(window)) return 1;
  photographer.Forget();  // a start-up without a message is as good
  window.show();
  window.move(0, 0);

  int status = 0;
  QTimer::singleShot(0, &window, [&] {
    TakeTour(window, photographer, options);
    QCoreApplication::processEvents();
    QTimer::singleShot(0, &window, [&] {
      status = photographer.Failed() ? 1 : 0;
      window.close();
      app.quit();
    });
  });
  app.exec();
  return status;
}
