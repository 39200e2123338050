/*
 * Reads the export options through Ui from named widgets, turning checkbox states and text fields
 * into the plain values of options.h. Texts are taken as typed, untrimmed.
 */
#include "export/options.h"

#include "shell/ui.h"

namespace rivulo {

Layout SelectedLayout(const Ui& ui) {
  // Option3 is tested first, so it wins when both are checked; neither checked means 4.x.
  if (ui.Checked(QStringLiteral("Option3"))) return Layout::Assistant5;
  if (ui.Checked(QStringLiteral("Option2"))) return Layout::Paipai;
  return Layout::Assistant4;
}

OwnShop OwnShop::Read(const Ui& ui) {
  OwnShop o;
  o.categories = ui.Text(QStringLiteral("Text11"));
  o.location = ui.Text(QStringLiteral("Text12"));
  o.postage = ui.Text(QStringLiteral("Text9"));
  o.nick = ui.Text(QStringLiteral("Text8"));
  return o;
}

PictureOptions PictureOptions::Read(const Ui& ui) {
  PictureOptions o;
  o.onlyPictureSpace = ui.Checked(QStringLiteral("Check3"));
  o.watermark = ui.Checked(QStringLiteral("Check4"));
  o.noDescriptionPictures = ui.Checked(QStringLiteral("Check6"));
  return o;
}

bool UseReplacementPairs(const Ui& ui) { return ui.Checked(QStringLiteral("Check5")); }

bool RemoveItemLinks(const Ui& ui) { return ui.Checked(QStringLiteral("Check8")); }

}  // namespace rivulo
