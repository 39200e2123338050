// The frame of the borderless main window, drawn plainly: a caption bar at
// the top (title, minimise, maximise or restore, close; drag to move,
// double-click to maximise) and three borders (left, right, bottom) that
// resize the window. The skinned frame takes their places.
#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace rivulo {

// Heights and widths in pixels: 405 and 105 twips.
constexpr int kCaptionHeight = 27;
constexpr int kBorderWidth = 7;

class PlainCaption : public QWidget {
  Q_OBJECT
 public:
  explicit PlainCaption(QWidget* window);
  void SetTitle(const QString& title);
  // Shows the maximise or the restore sign.
  void UpdateState();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void ToggleMaximised();

  QWidget* window_;
  QLabel* title_;
  QToolButton* minimise_;
  QToolButton* maximise_;
  QToolButton* close_;
};

class PlainBorder : public QWidget {
  Q_OBJECT
 public:
  // 1 left, 2 right, 3 bottom.
  PlainBorder(int type, QWidget* window);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Qt::Edges EdgesAt(const QPoint& pos) const;

  int type_;
};

}  // namespace rivulo
