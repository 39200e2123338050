// Pieces shared by the program's windows: the look of panels and buttons,
// the clickable label and the conversion of dialog filters.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class QGridLayout;
class QValidator;
class QVBoxLayout;

namespace rivulo {

inline const QColor kPanelColour(255, 224, 192);
inline const QColor kButtonColour(255, 192, 128);

// The style sheet of every window: panels (group boxes) in the panel colour
// with their captions, flat buttons in the button colour.
QString WindowStyleSheet();

// The settings windows (replacement pairs, App parameters): top-level
// windows of their owner with a title, a minimise and a close button, never
// maximised.
inline constexpr Qt::WindowFlags kSettingsWindowFlags =
    Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
    Qt::WindowCloseButtonHint;
// Names the window, gives it its caption and the program's look, and lays
// out its page: a column of which the first entry is the grid of fields
// (`grid`).
QVBoxLayout* SettingsPage(QWidget* window, const QString& name, const QString& caption,
                          QGridLayout** grid);
// A validator that refuses one character: the separator of the file the
// fields are saved to, which a typed one would shift every later value of.
QValidator* RefusingCharacter(QChar separator, QObject* parent);
// Shows a modeless window in front, active.
void ShowInFront(QWidget* window);
// Keeps `follower` enabled exactly while `leader` is, from now until either
// goes. A second call for the same pair changes nothing.
void FollowEnabledState(QWidget* follower, QWidget* leader);

// A label that reports clicks; `Link` makes it a blue link with a hand
// cursor.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickLabel(QWidget* parent = nullptr);
  void SetLink();
  void SetTextColour(const QColor& colour);

 Q_SIGNALS:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// "desc|pattern|desc|pattern" (patterns joined by ";") as a file dialog
// filter: "desc (pattern)" entries joined by ";;". A description that
// already ends with its patterns in brackets keeps them once, joined by
// spaces.
QString DialogFilter(const QString& filter);

}  // namespace rivulo
