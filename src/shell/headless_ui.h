// The user-interface seam without widgets: control values in a table,
// messages recorded, dialogs and confirmations answered from queues. The
// headless command prints what a window would show; tests script answers
// and read back what the user would have seen.
#pragma once

#include <QHash>
#include <QQueue>
#include <QStringList>
#include <functional>

#include "shell/ui.h"

namespace rivulo {

class HeadlessUi : public Ui {
 public:
  explicit HeadlessUi(const QString& itemHost = QStringLiteral("item.taobao.com"));

  void Message(const QString& text) override;
  bool Confirm(const QString& text) override;
  QString OpenFileName(const QString& filter) override;
  QString SaveFileName(const QString& filter) override;
  QString Text(const QString& control) const override;
  void SetText(const QString& control, const QString& text) override;
  bool Checked(const QString& control) const override;
  void SetChecked(const QString& control, bool checked) override;
  void SetEnabled(const QString& control, bool enabled) override;
  bool Enabled(const QString& control) const override;
  void Focus(const QString& control) override;
  void SetWaitingPanel(bool shown) override;
  void Pump() override;

  // What the user saw.
  QStringList messages;
  QStringList confirmations;
  QStringList statusLines;  // every text the status line Label6 showed
  QString focused;
  bool waitingPanel = false;

  // Answers: queued in order; when a queue is empty a dialog is cancelled and
  // a confirmation answered with OK.
  QQueue<QString> openAnswers;
  QQueue<QString> saveAnswers;
  QQueue<bool> confirmAnswers;
  QStringList dialogFilters;

  // Called after each recorded message and status line (the headless
  // command prints them); may be empty.
  std::function<void(const QString&)> onMessage;
  std::function<void(const QString&)> onStatus;

 private:
  QHash<QString, QString> texts_;
  QHash<QString, bool> checked_;
  QHash<QString, bool> enabled_;
};

}  // namespace rivulo
