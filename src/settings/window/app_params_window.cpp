/*
 * Builds the settings window that edits ten rows of App Key and App Secret plus the "使用自己的APP参数"
 * switch, and stores them through AppParameters. The constructor lays out the widgets first, then
 * fills them from AppParameters::Load on the application folder, then connects the two click
 * slots. Parameters() reads the live field values back into an AppParameters. Command1Click saves
 * that value and reports the outcome through the context's prompts, while Label4Click opens the
 * help page on the configured primary host.
 */
#include "settings/window/app_params_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/service.h"
#include "context/context.h"
#include "files/files.h"
#include "prompts/openweb.h"
#include "shell/window/widgets.h"

namespace rivulo {

namespace {
const char* const kRowNames[kAppParameterRows] = {"参数一", "参数二", "参数三", "参数四", "参数五",
                                                  "参数六", "参数七", "参数八", "参数九", "参数十"};
// 7590 x 8385 twips.
constexpr int kWidth = 506;
// These sizes are the twip sizes at 15 twips per pixel: 7590 / 15 = 506 and 8385 / 15 = 559.
constexpr int kHeight = 559;

// Column headers are created as blue labels.
QLabel* Header(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color: blue;"));
  return label;
}
}  // namespace

AppParamsWindow::AppParamsWindow(AppContext& context, QWidget* owner)
    : QWidget(owner, kSettingsWindowFlags), context_(context) {
  QGridLayout* rows = nullptr;
  // SettingsPage returns the page's vertical layout and hands back the row grid through `rows`,
  // which must be set before any widget is added to the grid.
  QVBoxLayout* page = SettingsPage(this, QStringLiteral("Form4"), QStringLiteral("app参数"), &rows);
  resize(kWidth, kHeight);
  rows->addWidget(Header(QStringLiteral("App Key"), this), 0, 1);
  rows->addWidget(Header(QStringLiteral("App Secret"), this), 0, 2);
  // One validator object, parented to the window, keeps '#' out of all twenty key and secret
  // fields.
  QValidator* noSeparator = RefusingCharacter(QLatin1Char('#'), this);
  for (int i = 0; i < kAppParameterRows; ++i) {
    // Grid row 0 holds the headers, so parameter row i goes to grid row i + 1.
    rows->addWidget(new QLabel(QString::fromUtf8(kRowNames[i]), this), i + 1, 0);
    keys_[i] = new QLineEdit(this);
    keys_[i]->setObjectName(QStringLiteral("Key%1").arg(i + 1));
    keys_[i]->setFixedWidth(113);  // 1695 twips
    secrets_[i] = new QLineEdit(this);
    secrets_[i]->setObjectName(QStringLiteral("Secret%1").arg(i + 1));
    secrets_[i]->setMinimumWidth(257);  // 3855 twips
    for (QLineEdit* field : {keys_[i], secrets_[i]}) field->setValidator(noSeparator);
    rows->addWidget(keys_[i], i + 1, 1);
    rows->addWidget(secrets_[i], i + 1, 2);
  }
  check1_ = new QCheckBox(QStringLiteral("使用自己的APP参数"), this);
  check1_->setObjectName(QStringLiteral("Check1"));
  auto* save = new QPushButton(QStringLiteral("添加并保存"), this);
  save->setObjectName(QStringLiteral("Command1"));
  auto* actions = new QHBoxLayout;
  actions->addWidget(check1_);
  actions->addStretch(1);
  actions->addWidget(save);
  page->addLayout(actions);

  auto* explanation = new QLabel(
      QStringLiteral(
          "使用自己的APP参数的好处：如果使用自己的APP参数（不会对你造成任何影响），将资源"
          "独享，制作的速度快，而且能完整的下载数据和商品，不会出现下载不全的现象"),
      this);
  explanation->setWordWrap(true);
  page->addWidget(explanation);
  auto* help = new ClickLabel(this);
  help->setObjectName(QStringLiteral("Label4"));
  help->setText(QStringLiteral("到淘宝申请APP参数教程"));
  help->SetLink();
  page->addWidget(help);
  page->addStretch(1);

  // Values are loaded only after every field exists, so each index of params.rows has its key and
  // secret fields to fill.
  const AppParameters params = AppParameters::Load(context_.folder);
  check1_->setChecked(params.useOwn);
  for (int i = 0; i < kAppParameterRows; ++i) {
    keys_[i]->setText(params.rows[i].key);
    secrets_[i]->setText(params.rows[i].secret);
  }

  connect(save, &QPushButton::clicked, this, &AppParamsWindow::Command1Click);
  connect(help, &ClickLabel::Clicked, this, &AppParamsWindow::Label4Click);
}

// The fields are read as they stand, so edits that have not been saved are included.
AppParameters AppParamsWindow::Parameters() const {
  AppParameters params;
  params.useOwn = check1_->isChecked();
  for (int i = 0; i < kAppParameterRows; ++i)
    params.rows[i] = {keys_[i]->text(), secrets_[i]->text()};
  return params;
}

// The success message asks for a restart because a save changes nothing in the running program,
// and a failure names only the own-parameters file path.
void AppParamsWindow::Command1Click() {
  // The message names the files, never their content: they hold secrets.
  if (Parameters().Save(context_.folder))
    context_.prompts.Message(QStringLiteral("保存APP参数完成，需要退出软件，再启动软件才生效！"));
  else
    context_.prompts.Message(QStringLiteral("保存失败：") +
                             JoinPath(context_.folder, kOwnParametersFile));
}

// The address is built from the primary host in the configuration at click time.
void AppParamsWindow::Label4Click() {
  OpenWebAddress(context_.prompts,
                 ServicePage(context_.config.PrimaryHost(), QStringLiteral("help_app.htm")));
}

}  // namespace rivulo
