/*
 * Paints every picture of a skin with QPainter from a SkinPalette and fills in the skin's numbers,
 * so a full skin needs no stored images. Small painters each draw one kind of piece on a
 * transparent ARGB image: caption tiles, caption buttons in a given state, side-border tiles and
 * bottom-border tiles. DrawSkin calls them with each piece's size, stores the results under the
 * skin:: entry names and then sets the layout and colour numbers. The output depends only on the
 * palette passed in.
 */
#include "skin/draw.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace rivulo {

namespace {

constexpr int kCaptionHeight = 27;  // 405 twips
constexpr int kBorder = 7;          // 105 twips
constexpr QSize kButton(25, 18);

enum class Sign { Close, Maximise, Restore, Minimise, OnTopOff, OnTopOn };
enum class Look { Normal, Hover, Pressed };

QImage Blank(int width, int height) {
  // The transparent fill keeps the area outside the buttons' rounded corners see-through when the
  // pictures are drawn over the caption.
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// A piece of the caption band: the gradient, a light line on top and the
// edge colour at the bottom; `leftEdge`/`rightEdge` draw the outer side.
QImage CaptionPiece(const SkinPalette& c, int width, bool leftEdge, bool rightEdge) {
  QImage image = Blank(width, kCaptionHeight);
  QPainter p(&image);
  QLinearGradient band(0, 0, 0, kCaptionHeight);
  band.setColorAt(0.0, c.captionTop);
  band.setColorAt(1.0, c.captionBottom);
  p.fillRect(image.rect(), band);
  // The light line on row 1 sits just under the dark top edge on row 0, and the edge on row 26
  // closes the band at the bottom.
  p.setPen(c.captionTop.lighter(115));
  p.drawLine(0, 1, width - 1, 1);
  p.setPen(c.edge);
  p.drawLine(0, 0, width - 1, 0);
  p.drawLine(0, kCaptionHeight - 1, width - 1, kCaptionHeight - 1);
  if (leftEdge) p.drawLine(0, 0, 0, kCaptionHeight - 1);
  if (rightEdge) p.drawLine(width - 1, 0, width - 1, kCaptionHeight - 1);
  return image;
}

QImage Button(const SkinPalette& c, Sign sign, Look look) {
  QImage image = Blank(kButton.width(), kButton.height());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = c.plate;
  // Later tests win: Pressed replaces any hover colour, and the on-top "on" sign always takes the
  // pressed colour, so the pin looks pushed in.
  if (look == Look::Hover) fill = sign == Sign::Close ? c.closeHover : c.plateHover;
  if (look == Look::Pressed) fill = c.platePressed;
  if (sign == Sign::OnTopOn) fill = c.platePressed;
  p.setPen(QPen(c.edge, 1));
  p.setBrush(fill);
  // The half-pixel offset puts the one-pixel outline on pixel centres, so the straight sides stay
  // sharp while antialiasing smooths the 3-pixel corners.
  p.drawRoundedRect(QRectF(0.5, 0.5, kButton.width() - 1, kButton.height() - 1), 3, 3);

  // The sign, one pixel lower and to the right when pressed.
  const qreal shift = look == Look::Pressed ? 1 : 0;
  // The 9 by 8 mark starting at (8, 5) is centred in the 25 by 18 button, since its centre is
  // (12.5, 9).
  const QRectF mark = QRectF(8, 5, 9, 8).translated(shift, shift);
  // Only the crossed lines of Close are diagonal; the other signs are horizontal and vertical
  // lines and stay crisp without antialiasing.
  p.setRenderHint(QPainter::Antialiasing, sign == Sign::Close);
  p.setPen(QPen(c.glyph, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  switch (sign) {
    case Sign::Close:
      p.drawLine(mark.topLeft(), mark.bottomRight());
      p.drawLine(mark.topRight(), mark.bottomLeft());
      break;
    case Sign::Maximise:
      p.drawRect(mark.adjusted(0, 0, -1, -1));
      break;
    case Sign::Restore:
      p.setPen(QPen(c.glyph, 1));
      // The back window is outlined first; the front one, filled with the button's own fill
      // colour, is drawn over it and hides the part of the back outline it covers.
      p.drawRect(QRectF(mark.left() + 2.5, mark.top() - 0.5, 6, 5));
      p.setBrush(fill);
      p.drawRect(QRectF(mark.left() - 0.5, mark.top() + 2.5, 6, 5));
      break;
    case Sign::Minimise:
      p.drawLine(QPointF(mark.left(), mark.bottom()), QPointF(mark.right() - 1, mark.bottom()));
      break;
    case Sign::OnTopOff:
    case Sign::OnTopOn:
      // A pin: its head, and the point below it.
      p.setPen(QPen(c.glyph, 1));
      if (sign == Sign::OnTopOn) p.setBrush(c.glyph);
      // The on state fills the pin's head with the glyph colour, while the off state leaves it
      // hollow.
      p.drawRect(QRectF(mark.left() + 1.5, mark.top() - 0.5, 5, 5));
      p.drawLine(QPointF(mark.left(), mark.top() + 4.5), QPointF(mark.right(), mark.top() + 4.5));
      p.drawLine(QPointF(mark.left() + 4, mark.top() + 5),
                 QPointF(mark.left() + 4, mark.bottom() + 1));
      break;
  }
  return image;
}

// A piece of a side border: the edge line outside, a band, a darker line
// inside. `top` shades the upper end where it meets the caption.
QImage SidePiece(const SkinPalette& c, int height, bool left, bool top) {
  QImage image = Blank(kBorder, height);
  QPainter p(&image);
  QLinearGradient band(0, 0, kBorder, 0);
  // The light colour always lies on the outer side: x = 0 for the left border and x = 6 for the
  // right.
  band.setColorAt(left ? 0.0 : 1.0, c.captionTop);
  band.setColorAt(left ? 1.0 : 0.0, c.captionBottom);
  p.fillRect(image.rect(), band);
  p.setPen(c.edge);
  const int outer = left ? 0 : kBorder - 1;
  const int inner = left ? kBorder - 1 : 0;
  p.drawLine(outer, 0, outer, height - 1);
  p.setPen(c.captionBottom.darker(120));
  p.drawLine(inner, 0, inner, height - 1);
  if (top) {
    p.setPen(c.captionBottom);
    p.drawLine(0, 0, kBorder - 1, 0);
  }
  return image;
}

// A piece of the bottom border; `corner` -1 left, 1 right, 0 the tile.
QImage BottomPiece(const SkinPalette& c, int width, int corner) {
  QImage image = Blank(width, kBorder);
  QPainter p(&image);
  QLinearGradient band(0, 0, 0, kBorder);
  band.setColorAt(0.0, c.captionBottom);
  band.setColorAt(1.0, c.captionTop);
  p.fillRect(image.rect(), band);
  p.setPen(c.captionBottom.darker(120));
  // The inner line starts and ends where the side borders' inner lines stand: in a 12-wide left
  // corner it starts at x = 6, and in a right corner it ends at x = 12 − 7 = 5, so the corners
  // join the side pieces.
  const int innerFrom = corner < 0 ? kBorder - 1 : 0;
  const int innerTo = corner > 0 ? width - kBorder : width - 1;
  p.drawLine(innerFrom, 0, innerTo, 0);
  p.setPen(c.edge);
  p.drawLine(0, kBorder - 1, width - 1, kBorder - 1);
  if (corner < 0) p.drawLine(0, 0, 0, kBorder - 1);
  if (corner > 0) p.drawLine(width - 1, 0, width - 1, kBorder - 1);
  return image;
}

}  // namespace

SkinPalette DefaultSkinPalette() {
  SkinPalette c;
  c.captionTop = QColor(255, 178, 110);
  c.captionBottom = QColor(214, 112, 40);
  c.edge = QColor(150, 72, 20);
  c.plate = QColor(238, 150, 78);
  c.plateHover = QColor(255, 200, 140);
  c.closeHover = QColor(222, 64, 40);
  c.platePressed = QColor(176, 84, 24);
  c.glyph = QColor(255, 255, 255);
  c.title = QColor(255, 255, 255);
  c.shadow = QColor(120, 56, 12);
  // The same colour as kPanelColour, used for the windows' panels.
  c.window = QColor(255, 224, 192);
  return c;
}

Skin DrawSkin(const SkinPalette& c) {
  using namespace skin;
  Skin s;
  // Corner pieces are 12 pixels wide and middle tiles 8; a middle tile has no outer edge on either
  // side, so it can repeat.
  s.pictures[kTopLeft] = CaptionPiece(c, 12, true, false);
  s.pictures[kTopMid] = CaptionPiece(c, 8, false, false);
  s.pictures[kTopRight] = CaptionPiece(c, 12, false, true);

  const struct {
    Sign sign;
    QString normal, hover, pressed;
  } buttons[] = {
      {Sign::Close, kClose, kCloseHover, kClosePressed},
      {Sign::Maximise, kMax, kMaxHover, kMaxPressed},
      {Sign::Restore, kRestore, kRestoreHover, kRestorePressed},
      {Sign::Minimise, kMin, kMinHover, kMinPressed},
  };
  // Four signs in three looks give 12 pictures; with the 2 on-top pictures and 10 frame pieces,
  // the skin holds 24 pictures.
  for (const auto& b : buttons) {
    s.pictures[b.normal] = Button(c, b.sign, Look::Normal);
    s.pictures[b.hover] = Button(c, b.sign, Look::Hover);
    s.pictures[b.pressed] = Button(c, b.sign, Look::Pressed);
  }
  s.pictures[kOnTopOff] = Button(c, Sign::OnTopOff, Look::Normal);
  s.pictures[kOnTopOn] = Button(c, Sign::OnTopOn, Look::Normal);

  s.pictures[kLeftTop] = SidePiece(c, 12, true, true);
  s.pictures[kLeftMid] = SidePiece(c, 8, true, false);
  s.pictures[kRightTop] = SidePiece(c, 12, false, true);
  s.pictures[kRightMid] = SidePiece(c, 8, false, false);
  s.pictures[kLeftBottom] = BottomPiece(c, 12, -1);
  s.pictures[kBottom] = BottomPiece(c, 8, 0);
  s.pictures[kRightBottom] = BottomPiece(c, 12, 1);

  s.numbers[kTitleLeft] = 8;  // the title at x = 25, after the icon
  s.numbers[kIconLeft] = 6;
  s.numbers[kTitleTop] = 6;
  s.numbers[kFromRight] = 6;
  // Integer division gives (27 − 18) / 2 = 4, so the buttons stand 4 pixels below the caption's
  // top and 5 above its bottom.
  s.numbers[kFromTop] = (kCaptionHeight - kButton.height()) / 2;
  s.numbers[kButtonGap] = 2;
  s.numbers[kTitleColour] = NumberFromColour(c.title);
  s.numbers[kShadowColour] = NumberFromColour(c.shadow);
  s.numbers[kWindowColour] = NumberFromColour(c.window);
  return s;
}

}  // namespace rivulo
