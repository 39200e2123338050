// What the headless command shows: the texts the window would show go to
// two text streams. Status lines go to the output stream, on a terminal as
// one progress line redrawn in place with a bar over the items of the
// export, elsewhere each distinct line once; message box texts go to the
// error stream with the same text. Questions are answered with Cancel (OK
// only when the command is asked to update) and file dialogs are
// cancelled: the command names its files itself. It names no control: the
// command builds its requests and options itself.
#pragma once

#include <functional>

#include "prompts/headless_prompts.h"

namespace rivulo {

class CliUi : public HeadlessPrompts {
 public:
  using Sink = std::function<void(const QString&)>;

  // `terminal`: the output stream is a terminal `width` columns wide.
  CliUi(Sink out, Sink err, bool terminal, int width = 80);

  // Questions are answered with OK from now on (the command's --update,
  // whose question is what its user asked for).
  void AnswerOk() { answerOk_ = true; }

  void Message(const QString& text) override;
  bool Confirm(const QString& text) override;
  QString OpenFileName(const QString& filter) override;
  QString SaveFileName(const QString& filter) override;

  // A status line; `done` of `total` items of the export are behind it
  // (total 0: no export under way, no bar).
  void Status(const QString& text, int done = 0, int total = 0);
  // Ends the progress line so that later output starts on a line of its own.
  void EndProgress();

  // The progress line: a bar of `done` of `total` when total is above 0,
  // then the status, cut to `width` display columns. Exposed for tests.
  static QString ProgressLine(const QString& status, int width, int done, int total);

 private:
  Sink out_;
  Sink err_;
  bool terminal_;
  int width_;
  bool answerOk_ = false;
  bool lineOpen_ = false;  // a progress line is drawn and not ended
  QString lastStatus_;
};

}  // namespace rivulo
