/*
 * Implements the windowless prompts: each message, question, dialog filter and opened address is
 * appended to its public list, and each answer is taken from the front of its queue, in the order
 * the action asks.
 */
#include "prompts/headless_prompts.h"

#include <QCoreApplication>

namespace rivulo {

void HeadlessPrompts::Message(const QString& text) { messages.append(text); }

bool HeadlessPrompts::Confirm(const QString& text) {
  confirmations.append(text);
  // An empty queue answers OK, so confirmations a test did not script let the action go on.
  return confirmAnswers.isEmpty() ? true : confirmAnswers.dequeue();
}

QString HeadlessPrompts::OpenFileName(const QString& filter) {
  dialogFilters.append(filter);
  return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
}

QString HeadlessPrompts::SaveFileName(const QString& filter) {
  dialogFilters.append(filter);
  return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
}

void HeadlessPrompts::SetWaitingPanel(bool shown) { waitingPanel = shown; }

void HeadlessPrompts::Pump() {
  // Without an application object there is no event loop to run, so nothing is done.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void HeadlessPrompts::OpenUrl(const QUrl& url) { openedAddresses.append(url.toString()); }

}  // namespace rivulo
