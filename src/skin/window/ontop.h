// StayOnTop: puts a window above all others, or back among them, without
// moving or sizing it.
#pragma once

class QWidget;

namespace rivulo {

class StayOnTop {
 public:
  static void MakeTopMost(QWidget* window);
  static void MakeNormal(QWidget* window);
};

}  // namespace rivulo
