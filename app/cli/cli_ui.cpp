/*
 * Carries the command's prompts to two text sinks: messages and questions to the error sink, and
 * status to the output sink either as plain lines or, on a terminal, as one line rewritten with a
 * carriage return and an erase-to-end escape. lineOpen_ marks such an unfinished line; Message and
 * Confirm end it first so their text starts on a line of its own. Confirm answers with answerOk_,
 * false until AnswerOk.
 */
#include "cli_ui.h"

namespace rivulo {

namespace {

// Columns a character takes on a terminal: East Asian wide characters two.
int Columns(QChar c) {
  const ushort u = c.unicode();
  const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                    (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                    (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                    (u >= 0xFFE0 && u <= 0xFFE6);
  return wide ? 2 : 1;
}

// Keeps the longest prefix within `columns`: for 3, "ab中" reaches 1, 2, then 4 columns, so "ab" is
// returned.
QString CutToColumns(const QString& text, int columns) {
  int used = 0;
  for (int i = 0; i < text.size(); ++i) {
    used += Columns(text.at(i));
    if (used > columns) return text.left(i);
  }
  return text;
}

constexpr int kBarCells = 20;

}  // namespace

CliUi::CliUi(Sink out, Sink err, bool terminal, int width)
    : out_(std::move(out)),
      err_(std::move(err)),
      terminal_(terminal),
      width_(width > 20 ? width : 80) {}

void CliUi::Message(const QString& text) {
  EndProgress();
  HeadlessPrompts::Message(text);
  err_(text + QLatin1Char('\n'));
}

bool CliUi::Confirm(const QString& text) {
  // A command must not start the self-update or anything else a question
  // offers unless it was asked to: every other question is declined.
  EndProgress();
  HeadlessPrompts::Confirm(text);
  err_(text + (answerOk_ ? QStringLiteral(" [OK]\n") : QStringLiteral(" [Cancel]\n")));
  confirmations.clear();
  return answerOk_;
}

QString CliUi::OpenFileName(const QString&) { return QString(); }

QString CliUi::SaveFileName(const QString&) { return QString(); }

void CliUi::Status(const QString& text, int done, int total) {
  // A repeated text is dropped whatever done and total are, so a plain stream sees each distinct
  // line once.
  if (text == lastStatus_) return;
  lastStatus_ = text;
  if (!terminal_) {
    out_(text + QLatin1Char('\n'));
    return;
  }
  // The line is kept one column short of the width so that a full line does not wrap before the
  // next carriage return.
  out_(QLatin1Char('\r') + ProgressLine(text, width_ - 1, done, total) + QStringLiteral("\x1b[K"));
  lineOpen_ = true;
}

void CliUi::EndProgress() {
  if (!lineOpen_) return;
  out_(QStringLiteral("\n"));
  lineOpen_ = false;
}

QString CliUi::ProgressLine(const QString& status, int width, int done, int total) {
  QString line;
  if (total > 0) {
    // qint64 keeps done times 20 from overflowing; done 3 of 8 gives 60 / 8 = 7 cells,
    // "[#######-------------] 3/8 ".
    const int filled = static_cast<int>(static_cast<qint64>(done) * kBarCells / total);
    line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
           QString(kBarCells - filled, QLatin1Char('-')) + QStringLiteral("] ") +
           QString::number(done) + QLatin1Char('/') + QString::number(total) + QLatin1Char(' ');
  }
  return CutToColumns(line + status, width);
}

}  // namespace rivulo
