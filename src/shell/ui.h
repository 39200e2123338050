// The seam between the long actions and whoever shows them to the user.
//
// The add, import, export and own-shop actions run to completion inside one
// call. They show messages, the waiting panel and let the window handle its
// events through this interface; their requests, options, progress and
// results are typed values. The main window implements it over real
// widgets, the headless command and the tests over a table of control
// values (HeadlessUi). The control accessors serve the window's own wiring
// (src/front/) and the start-up sequence; controls are named by their object
// names ("Text13", "Check1", "Label6", ...).
#pragma once

#include <QString>

namespace rivulo {

class Ui {
 public:
  virtual ~Ui() = default;

  // A message box with an OK button.
  virtual void Message(const QString& text) = 0;
  // A message box with OK and Cancel; true for OK.
  virtual bool Confirm(const QString& text) = 0;
  // The common open and save dialogs with a filter such as
  // "商品网址文件(*.txt)|*.txt"; "" when cancelled.
  virtual QString OpenFileName(const QString& filter) = 0;
  virtual QString SaveFileName(const QString& filter) = 0;

  // Control values. Text boxes, labels, the combo's text; check boxes and
  // option buttons answer Checked.
  virtual QString Text(const QString& control) const = 0;
  virtual void SetText(const QString& control, const QString& text) = 0;
  virtual bool Checked(const QString& control) const = 0;
  virtual void SetChecked(const QString& control, bool checked) = 0;
  virtual void SetEnabled(const QString& control, bool enabled) = 0;
  virtual bool Enabled(const QString& control) const = 0;
  virtual void Focus(const QString& control) = 0;

  // The waiting panel over the item list ("正在启动中，请稍候...").
  virtual void SetWaitingPanel(bool shown) = 0;

  // Lets the window handle pending events (repaint, clicks on live controls).
  virtual void Pump() = 0;
};

}  // namespace rivulo
