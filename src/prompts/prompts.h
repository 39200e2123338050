// What the actions ask of the user, and nothing more: messages, questions,
// the open and save dialogs, the waiting panel, a moment for the window to
// handle its events, and a web address handed to the user's browser.
//
// The add, import, export, own-shop and update actions run to completion
// inside one call; their requests, options, progress and results are typed
// values, and this is the only way they reach the user. The main window
// implements it over real dialogs, the command over its output streams, the
// tests over recorded messages and queued answers (HeadlessPrompts). No
// control of any window is named here or through it.
#pragma once

#include <QString>
#include <QUrl>

namespace rivulo {

class Prompts {
 public:
  virtual ~Prompts() = default;

  // A message box with an OK button.
  virtual void Message(const QString& text) = 0;
  // A message box with OK and Cancel; true for OK.
  virtual bool Confirm(const QString& text) = 0;
  // The common open and save dialogs with a filter such as
  // "商品网址文件(*.txt)|*.txt"; "" when cancelled.
  virtual QString OpenFileName(const QString& filter) = 0;
  virtual QString SaveFileName(const QString& filter) = 0;

  // The waiting panel over the item list ("正在启动中，请稍候...").
  virtual void SetWaitingPanel(bool shown) = 0;

  // Lets the window handle pending events (repaint, clicks on live controls).
  virtual void Pump() = 0;

  // Hands an address that passed OpenWebAddress's check (src/prompts/openweb.h)
  // to the user's web browser.
  virtual void OpenUrl(const QUrl& url) = 0;
};

}  // namespace rivulo
