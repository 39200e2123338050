/*
 * Emulates the main window's controls with three hash tables filled from MainWindowControls.
 * Setting Label6 also records the text as a status line, and setting an option button clears its
 * siblings as the real window would.
 */
#include "front/headless_ui.h"

#include "front/controls.h"

namespace rivulo {

HeadlessUi::HeadlessUi(const QString& itemHost) {
  for (const ControlInitial& c : MainWindowControls(itemHost)) {
    // When two entries share a name, the later one overwrites the earlier.
    texts_[c.name] = c.text;
    checked_[c.name] = c.checked;
    enabled_[c.name] = c.enabled;
  }
}

// An unknown control reads as "".
QString HeadlessUi::Text(const QString& control) const { return texts_.value(control); }

void HeadlessUi::SetText(const QString& control, const QString& text) {
  texts_[control] = text;
  if (control == QLatin1String("Label6")) {
    // Only the status label is recorded, so statusLines holds every status text in the order it
    // was shown.
    statusLines.append(text);
    if (onStatus) onStatus(text);
  }
}

bool HeadlessUi::Checked(const QString& control) const { return checked_.value(control); }

void HeadlessUi::SetChecked(const QString& control, bool checked) {
  checked_[control] = checked;
  // Option buttons of the layout panel exclude each other.
  static const QStringList kOptions = {QStringLiteral("Option1"), QStringLiteral("Option2"),
                                       QStringLiteral("Option3")};
  // Unchecking an option leaves the other options as they are, so the panel can end up with no
  // option checked.
  if (checked && kOptions.contains(control))
    for (const QString& other : kOptions)
      if (other != control) checked_[other] = false;
}

void HeadlessUi::SetEnabled(const QString& control, bool enabled) { enabled_[control] = enabled; }

// Unknown controls count as enabled, matching the default state of most entries in the table.
bool HeadlessUi::Enabled(const QString& control) const { return enabled_.value(control, true); }

void HeadlessUi::Focus(const QString& control) { focused = control; }

}  // namespace rivulo
