// The App parameter window "app参数": up to ten App Key / App Secret pairs of
// the user's own and the switch "使用自己的APP参数", saved to "ifapp.txt" and
// "app.txt" with "添加并保存". The program reads the files at its next start.
#pragma once

#include <QWidget>

#include "settings/appparams.h"

class QCheckBox;
class QLineEdit;

namespace rivulo {

class AppContext;

class AppParamsWindow : public QWidget {
  Q_OBJECT
 public:
  // Loads the rows and the switch from the application folder's files. A
  // top-level window (parent: its owner) without a maximise button.
  explicit AppParamsWindow(AppContext& context, QWidget* owner = nullptr);

  // The current field values, saved or not.
  AppParameters Parameters() const;

 private Q_SLOTS:
  void Command1Click();  // "添加并保存"
  void Label4Click();    // "到淘宝申请APP参数教程"

 private:
  AppContext& context_;
  QCheckBox* check1_ = nullptr;
  QLineEdit* keys_[kAppParameterRows] = {};
  QLineEdit* secrets_[kAppParameterRows] = {};
};

}  // namespace rivulo
