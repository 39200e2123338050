// A skin as a folder a designer edits: one PNG file per picture entry, named
// after the entry ("TOPLEFT.png"), and "numbers.txt" with one "NAME=VALUE"
// line per number. Colour numbers may be written "#RRGGBB". `rivulo-skin`
// packs such a folder into a skin file and unpacks a skin file into one.
#pragma once

#include <QString>

#include "skin/skinfile.h"

namespace rivulo {

inline const QString kSkinNumbersFile = QStringLiteral("numbers.txt");

// The skin held by `folder`. False with `error` naming the file (and line)
// when a file name is no valid entry name, a picture does not load, or a
// line of "numbers.txt" is not "NAME=VALUE" with a whole number or #RRGGBB.
// Lines that are blank or begin with "#" are skipped.
bool ReadSkinFolder(const QString& folder, Skin& out, QString* error);

// Writes every entry of `skin` into `folder` (created when missing; files of
// the same names are replaced). Colours are written "#RRGGBB". False with
// `error` when two entries differ only in case (they would share a file on
// some systems) or a file cannot be written.
bool WriteSkinFolder(const Skin& skin, const QString& folder, QString* error);

}  // namespace rivulo
