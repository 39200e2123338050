// The user-interface seam of the headless command: what the window would
// show goes to two text streams. Status lines go to the output stream, on a
// terminal as one progress line redrawn in place, elsewhere each distinct
// line once; message box texts go to the error stream with the same text.
// Questions are answered with Cancel, and the import's open dialog with the
// address file the command line names.
#pragma once

#include <functional>

#include "shell/headless_ui.h"

namespace rivulo {

class CliUi : public HeadlessUi {
 public:
  using Sink = std::function<void(const QString&)>;

  // `terminal`: the output stream is a terminal `width` columns wide.
  CliUi(const QString& itemHost, Sink out, Sink err, bool terminal, int width = 80);

  void Message(const QString& text) override;
  bool Confirm(const QString& text) override;
  QString OpenFileName(const QString& filter) override;
  QString SaveFileName(const QString& filter) override;
  void SetText(const QString& control, const QString& text) override;

  // The answer of the next open dialog.
  void SetImportFile(const QString& path) { importFile_ = path; }
  // Ends the progress line so that later output starts on a line of its own.
  void EndProgress();

  // The texts shown in message boxes so far, in order; kept, unlike the
  // status lines, which a long export would pile up.
  const QStringList& Shown() const { return messages; }

  // The progress line for a status text: a bar when the text names the
  // entry being exported ("共N件商品，正在下载第I件商品"), cut to `width`
  // display columns. Exposed for tests.
  static QString ProgressLine(const QString& status, int width, int* done, int* total);

 private:
  Sink out_;
  Sink err_;
  bool terminal_;
  int width_;
  bool lineOpen_ = false;  // a progress line is drawn and not ended
  QString lastStatus_;
  int done_ = 0;
  int total_ = 0;
  QString importFile_;
};

}  // namespace rivulo
