/*
 * Helpers that give the settings windows a shared look and layout, plus small widget tools: a
 * validator that refuses one character, bringing a window forward, enabled-state following, a
 * clickable label and the conversion of pipe-separated filters into the file dialog's form.
 * FollowEnabledState attaches a hidden filter object to the follower, which watches the leader's
 * events until either of them is destroyed.
 */
#include "shell/window/widgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QVBoxLayout>

namespace rivulo {

QString WindowStyleSheet() {
  return QStringLiteral(
      "QGroupBox { background-color: rgb(255,224,192); border: 1px solid rgb(214,165,120);"
      " border-radius: 3px; margin-top: 9px; padding: 6px 4px 4px 4px; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
      " left: 8px; padding: 0 3px; background-color: rgb(255,224,192); }"
      "QPushButton { background-color: rgb(255,192,128); border: 1px solid rgb(214,140,70);"
      " border-radius: 2px; padding: 3px 8px; }"
      "QPushButton:hover { background-color: rgb(255,208,160); }"
      "QPushButton:pressed { background-color: rgb(238,168,100); }"
      "QPushButton:disabled { color: rgb(160,140,120); background-color: rgb(245,218,190);"
      " border-color: rgb(225,195,165); }");
}

// The grid has no parent when it is made; adding it to the page makes the page its owner. The
// column is returned so the caller can add rows below the grid, and `grid` must point to writable
// storage.
QVBoxLayout* SettingsPage(QWidget* window, const QString& name, const QString& caption,
                          QGridLayout** grid) {
  window->setObjectName(name);
  window->setWindowTitle(caption);
  window->setStyleSheet(WindowStyleSheet());
  auto* page = new QVBoxLayout(window);
  page->setContentsMargins(10, 10, 10, 10);
  page->setSpacing(8);
  *grid = new QGridLayout;
  (*grid)->setHorizontalSpacing(6);
  (*grid)->setVerticalSpacing(6);
  page->addLayout(*grid);
  return page;
}

QValidator* RefusingCharacter(QChar separator, QObject* parent) {
  // The separator is escaped so it stays literal inside the character class: ';' gives "[^\;]*",
  // which the validator matches against the whole text, so any typed ';' makes the input invalid.
  const QString pattern =
      QStringLiteral("[^") + QRegularExpression::escape(QString(separator)) + QStringLiteral("]*");
  return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

void ShowInFront(QWidget* window) {
  // Showing first makes a hidden window visible; raising and activating then put it above other
  // windows and ask for it to become the active one.
  window->show();
  window->raise();
  window->activateWindow();
}

namespace {

// A child of the follower, so that it goes with it; it watches the leader's
// changes of state, which come however the leader was enabled or disabled.
class EnabledStateFollower : public QObject {
 public:
  // Follow runs at once, so the follower takes the leader's current state before any change
  // arrives.
  EnabledStateFollower(QWidget* follower, QWidget* leader) : QObject(follower), leader_(leader) {
    leader->installEventFilter(this);
    Follow();
  }
  const QWidget* Leader() const { return leader_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == leader_ && event->type() == QEvent::EnabledChange) Follow();
    // Returning false lets the leader handle every event as usual.
    return false;
  }

 private:
  void Follow() {
    // Once the leader is destroyed the QPointer is null, and the follower keeps its last state.
    if (leader_) static_cast<QWidget*>(parent())->setEnabled(leader_->isEnabled());
  }
  QPointer<QWidget> leader_;
};

}  // namespace

void FollowEnabledState(QWidget* follower, QWidget* leader) {
  for (const QObject* child : follower->children()) {
    // dynamic_cast is needed because the class has no Q_OBJECT and so cannot be found with
    // qobject_cast; only direct children of the follower are checked.
    const auto* existing = dynamic_cast<const EnabledStateFollower*>(child);
    if (existing && existing->Leader() == leader) return;
  }
  new EnabledStateFollower(follower, leader);
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

void ClickLabel::SetLink() {
  SetTextColour(Qt::blue);
  setCursor(Qt::PointingHandCursor);
}

void ClickLabel::SetTextColour(const QColor& colour) {
  QPalette palette = this->palette();
  // QLabel draws its text in the WindowText role, so changing only that role recolours the text
  // and leaves the background.
  palette.setColor(QPalette::WindowText, colour);
  setPalette(palette);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The signal fires only for a left-button release inside the label, so a press dragged off the
  // label and released outside it is no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Q_EMIT Clicked();
}

QString DialogFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  // Parts are taken in pairs, so a trailing description with no pattern is dropped and an empty
  // filter gives an empty result; "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts.at(i).trimmed();
    const QString patterns = parts.at(i + 1).trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString bracketed = QLatin1Char('(') + patterns + QLatin1Char(')');
    // A description that shows its patterns already, joined by ";" as the
    // filter names them, shows them once, joined by spaces as the dialog
    // reads them: "图片文件(*.jpg *.gif *.bmp)".
    QString shown = bracketed;
    shown.replace(QLatin1Char(' '), QLatin1Char(';'));
    // For "Pics(*.jpg;*.gif)" the ending "(*.jpg;*.gif)" is chopped and "(*.jpg *.gif)" is
    // appended with no added space.
    if (description.endsWith(shown)) {
      description.chop(shown.size());
      entries.append(description + bracketed);
      continue;
    }
    // A description already ending in the space-joined brackets is kept as it is; otherwise one
    // space separates it from the brackets.
    entries.append(description.endsWith(bracketed) ? description
                                                   : description + QLatin1Char(' ') + bracketed);
  }
  return entries.join(QStringLiteral(";;"));
}

}  // namespace rivulo
