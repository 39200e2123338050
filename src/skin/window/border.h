// SkinBorder: one skinned border of a frameless window (left, right or
// bottom), drawn from the border pictures of its skin file. While edge
// resizing is on, the pointer over a border shows the resize shape of its
// edge (the lowest or outermost 10 pixels are the bottom corners) and a
// press resizes the window at that edge.
#pragma once

#include <QWidget>
#include <memory>

#include "skin/skinfile.h"
#include "skin/window/drag.h"

namespace rivulo {

class SkinBorder : public QWidget {
  Q_OBJECT
 public:
  explicit SkinBorder(QWidget* window);

  // "BORDERTYPE": 0 none, 1 left, 2 right, 3 bottom.
  int BORDERTYPE() const { return type_; }
  void SetBORDERTYPE(int type);
  // "Path": the skin file; setting it repaints.
  QString Path() const { return path_; }
  void SetPath(const QString& path);

  // The width of a side border (that of its top piece) or the height of the
  // bottom border (that of its tile).
  int Thickness() const;
  // The window edges a press at `pos` resizes.
  Qt::Edges EdgesAt(const QPoint& pos) const;

  // Edge resizing, one switch for every border of the program: the caption
  // turns it off while the window is maximised and on for its Style 1.
  static bool EdgeResizing();
  static void SetEdgeResizing(bool on);

 Q_SIGNALS:
  // The thickness changed: the window places its frame again.
  void FrameChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Refresh();

  int type_ = 0;
  QString path_;
  std::shared_ptr<const Skin> skin_;
  PointerDrag drag_;
};

}  // namespace rivulo
