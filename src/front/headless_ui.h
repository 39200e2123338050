// The main window without widgets: control values in a table, and the
// prompts of HeadlessPrompts (messages recorded, dialogs and questions
// answered from queues). The tests of the front-end's wiring drive it and
// read back what the user would have seen.
#pragma once

#include <QHash>
#include <QStringList>
#include <functional>

#include "front/ui.h"
#include "prompts/headless_prompts.h"

namespace rivulo {

class HeadlessUi : public HeadlessPrompts, public Ui {
 public:
  explicit HeadlessUi(const QString& itemHost = QStringLiteral("item.taobao.com"));

  QString Text(const QString& control) const override;
  void SetText(const QString& control, const QString& text) override;
  bool Checked(const QString& control) const override;
  void SetChecked(const QString& control, bool checked) override;
  void SetEnabled(const QString& control, bool enabled) override;
  bool Enabled(const QString& control) const override;
  void Focus(const QString& control) override;

  QStringList statusLines;  // every text the status line Label6 showed
  QString focused;

  // Called after each status line; may be empty.
  std::function<void(const QString&)> onStatus;

 private:
  QHash<QString, QString> texts_;
  QHash<QString, bool> checked_;
  QHash<QString, bool> enabled_;
};

}  // namespace rivulo
