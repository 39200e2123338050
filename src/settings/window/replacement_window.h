// The replacement pairs window "商品标题和描述替换": five rows of find text
// "-->" replacement text, saved to "re.txt" with "保存".
//
// While it is loaded (shown or not) its fields are the pairs in force: it
// puts itself into AppContext::pairsInForce and gives the previous source
// back when it goes.
#pragma once

#include <QWidget>
#include <functional>

#include "settings/replacement.h"

class QLineEdit;

namespace rivulo {

class AppContext;

class ReplacementWindow : public QWidget {
  Q_OBJECT
 public:
  // Loads the fields from "re.txt" of the application folder. A top-level
  // window (parent: its owner) without a maximise button.
  explicit ReplacementWindow(AppContext& context, QWidget* owner = nullptr);
  ~ReplacementWindow() override;

  // The current field values, saved or not.
  ReplacementPairs Pairs() const;

 private Q_SLOTS:
  void SaveClick();

 private:
  AppContext& context_;
  std::function<ReplacementPairs()> previousSource_;
  QLineEdit* find_[kReplacementPairCount] = {};
  QLineEdit* replacement_[kReplacementPairCount] = {};
};

}  // namespace rivulo
