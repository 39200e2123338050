// The main window's controls by name, for the front-end's own wiring
// (control_actions.h) and the tests that drive it without widgets. Controls
// are named by their object names ("Text13", "Check1", "Label6", ...). The
// actions never see this: they talk to the user through Prompts
// (src/prompts/prompts.h).
#pragma once

#include <QString>

namespace rivulo {

class Ui {
 public:
  virtual ~Ui() = default;

  // Text boxes, labels, the combo's text; check boxes and option buttons
  // answer Checked.
  virtual QString Text(const QString& control) const = 0;
  virtual void SetText(const QString& control, const QString& text) = 0;
  virtual bool Checked(const QString& control) const = 0;
  virtual void SetChecked(const QString& control, bool checked) = 0;
  virtual void SetEnabled(const QString& control, bool enabled) = 0;
  virtual bool Enabled(const QString& control) const = 0;
  virtual void Focus(const QString& control) = 0;
};

}  // namespace rivulo
