// The prompts without a window: messages recorded, dialogs and questions
// answered from queues, web addresses recorded instead of opened. Tests
// script answers and read back what the user would have seen; the command
// builds its output on it.
#pragma once

#include <QQueue>
#include <QStringList>

#include "prompts/prompts.h"

namespace rivulo {

class HeadlessPrompts : public Prompts {
 public:
  void Message(const QString& text) override;
  bool Confirm(const QString& text) override;
  QString OpenFileName(const QString& filter) override;
  QString SaveFileName(const QString& filter) override;
  void SetWaitingPanel(bool shown) override;
  void Pump() override;
  void OpenUrl(const QUrl& url) override;

  // What the user saw.
  QStringList messages;
  QStringList confirmations;
  QStringList openedAddresses;
  bool waitingPanel = false;

  // Answers: queued in order; when a queue is empty a dialog is cancelled and
  // a confirmation answered with OK.
  QQueue<QString> openAnswers;
  QQueue<QString> saveAnswers;
  QQueue<bool> confirmAnswers;
  QStringList dialogFilters;
};

}  // namespace rivulo
