// Qt's own texts in Simplified Chinese: the buttons of message boxes, the
// file and colour dialogs. The program's texts are Chinese already; without
// these Qt would answer them with "OK", "Open" and "Select Color".
#pragma once

#include <QString>

namespace rivulo {

// Installs Qt's "qtbase_zh_CN" catalog into the application, from Qt's
// translations folder or, for a copy deployed with its own Qt, the
// "translations" folder beside the program. Returns the file loaded, ""
// when none was found (Qt's English texts stay).
QString LoadQtTranslations();

}  // namespace rivulo
