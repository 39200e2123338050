// SkinCaption: the skinned caption bar of a frameless window. It draws the
// caption pictures of its skin file with the window's icon and title and the
// caption buttons (close, maximise or restore, minimise, and optionally
// stay-on-top), lights them under the pointer, runs their clicks, maximises
// the window to the screen's work area (not over the task bar) and restores
// it, and moves the window when dragged.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "skin/skinfile.h"
#include "skin/window/drag.h"

namespace rivulo {

class SkinCaption : public QWidget {
  Q_OBJECT
 public:
  enum class Button { None, Close, Maximise, Minimise, OnTop };

  // `window` is the frameless window the caption belongs to (its parent).
  explicit SkinCaption(QWidget* window);

  // "Path": the skin file; setting it reloads the skin and repaints.
  QString Path() const { return path_; }
  void SetPath(const QString& path);
  // "Movable": the caption drags the window.
  bool Movable() const { return movable_; }
  void SetMovable(bool movable);
  // "Style": 0 close button only; 1 all buttons, and the borders resize the
  // window; 3 all buttons, maximising disabled; 4 all buttons, closing
  // disabled.
  int Style() const { return style_; }
  void SetStyle(int style);
  bool ShowIcon() const { return showIcon_; }
  void SetShowIcon(bool show);
  bool ControlBox() const { return controlBox_; }
  void SetControlBox(bool show);
  // "ONTOP": the window stays on top; applied at once.
  bool ONTOP() const { return onTop_; }
  void SetONTOP(bool onTop);
  bool SHOWONTOP() const { return showOnTop_; }
  void SetSHOWONTOP(bool show);
  // The window state: 0 minimised, 1 maximised (to the work area), 2 normal.
  int Style2() const;
  bool Maximised() const { return maximised_; }
  // Maximise to the work area, or restore the place it had before.
  void ToggleMaximised();

  // The caption's height: that of the skin's caption left end.
  int CaptionHeight() const;
  // Where a button is drawn; empty when it is not.
  QRect ButtonRect(Button button) const;
  // The button last found under the pointer within the button band.
  Button Marked() const { return marked_; }

  // The work area to maximise to; the window's screen's available geometry
  // when empty. No value: the query failed.
  std::function<std::optional<QRect>()> workArea;

 Q_SIGNALS:
  // The skin or the maximised state changed: the window places and paints
  // its frame again.
  void FrameChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Look { Normal, Hover, Pressed };

  void Refresh();
  void Maximise();
  void Restore();
  void TakeOverSystemMaximise();
  void UpdateEdgeResizing();
  bool Inert(Button button) const;
  Button ButtonAt(const QPoint& pos) const;
  QImage Picture(Button button, Look look) const;
  void SetLooks(Button lit, Look look);
  void Click(Button button);

  QWidget* window_;
  std::shared_ptr<const Skin> skin_;
  QString path_;
  bool movable_ = true;
  int style_ = 1;
  bool showIcon_ = true;
  bool controlBox_ = true;
  bool onTop_ = false;
  bool showOnTop_ = false;
  // Title and shadow colours when the skin names none.
  const QColor foreColor_ = QColor(255, 255, 255);
  const QColor backColor_;

  bool maximised_ = false;
  QRect restored_;
  bool workAreaFailed_ = false;
  bool takeOverQueued_ = false;
  Button marked_ = Button::None;
  Button pressed_ = Button::None;
  Look closeLook_ = Look::Normal;
  Look maxLook_ = Look::Normal;
  Look minLook_ = Look::Normal;
  // A press away from the buttons (global position): the drag starts once
  // the pointer has moved from it, so that a double click stays one.
  std::optional<QPoint> dragFrom_;
  PointerDrag drag_;
};

}  // namespace rivulo
