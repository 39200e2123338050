/*
 * Builds the window that edits five find and replacement text pairs, loaded from and saved to the
 * application folder through ReplacementPairs. While the window exists, the context's pairsInForce
 * source answers with the window's current field values, saved or not. The previous source is kept
 * at construction and put back by the destructor. SaveClick saves those same values and reports
 * success or the failing file path.
 */
#include "settings/window/replacement_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "context/context.h"
#include "files/files.h"
#include "shell/window/widgets.h"

namespace rivulo {

namespace {
const char* const kRowNames[kReplacementPairCount] = {"替换一", "替换二", "替换三", "替换四",
                                                       "替换五"};
}  // namespace

ReplacementWindow::ReplacementWindow(AppContext& context, QWidget* owner)
    : QWidget(owner, kSettingsWindowFlags), context_(context) {
  QGridLayout* rows = nullptr;
  QVBoxLayout* page =
      SettingsPage(this, QStringLiteral("FormReplace"), QStringLiteral("商品标题和描述替换"), &rows);
  // '^' is refused in every find and replacement field, with one validator shared by all ten
  // fields.
  QValidator* noSeparator = RefusingCharacter(QLatin1Char('^'), this);
  // ReplacementPairs numbers its pairs from 1, so field index i belongs to Pair(i + 1).
  const ReplacementPairs pairs = ReplacementPairs::Load(context_.folder);
  for (int i = 0; i < kReplacementPairCount; ++i) {
    const int number = i + 1;
    rows->addWidget(new QLabel(QString::fromUtf8(kRowNames[i]), this), i, 0);
    find_[i] = new QLineEdit(pairs.Pair(number).find, this);
    find_[i]->setObjectName(QStringLiteral("Find%1").arg(number));
    replacement_[i] = new QLineEdit(pairs.Pair(number).replacement, this);
    replacement_[i]->setObjectName(QStringLiteral("Replacement%1").arg(number));
    for (QLineEdit* field : {find_[i], replacement_[i]}) {
      field->setValidator(noSeparator);
      // Each field is at least 170 pixels wide, whatever the grid would otherwise give it.
      field->setMinimumWidth(170);
    }
    rows->addWidget(find_[i], i, 1);
    rows->addWidget(new QLabel(QStringLiteral("-->"), this), i, 2);
    rows->addWidget(replacement_[i], i, 3);
  }
  for (const QString& note : {QStringLiteral("本替换功能，只是简单的替换，可以替换QQ号，手机号等"),
                              QStringLiteral("复杂的替换，可用淘宝助理‘批量编辑宝贝’功能。"),
                              QStringLiteral("替换对象是：商品标题和商品描述内容")}) {
    page->addWidget(new QLabel(note, this));
  }

  auto* save = new QPushButton(QStringLiteral("保存"), this);
  save->setObjectName(QStringLiteral("Save"));
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(save);
  page->addLayout(bottom);
  connect(save, &QPushButton::clicked, this, &ReplacementWindow::SaveClick);

  // The old source is moved out before the lambda replaces it, so the destructor can put it back
  // unchanged.
  previousSource_ = std::move(context_.pairsInForce);
  context_.pairsInForce = [this] { return Pairs(); };
}

// The source is put back in the destructor body, which runs before the QWidget base deletes the
// child fields, so pairsInForce never reaches fields that are gone.
ReplacementWindow::~ReplacementWindow() { context_.pairsInForce = std::move(previousSource_); }

ReplacementPairs ReplacementWindow::Pairs() const {
  ReplacementPairs pairs;
  for (int i = 0; i < kReplacementPairCount; ++i) {
    pairs.Pair(i + 1).find = find_[i]->text();
    pairs.Pair(i + 1).replacement = replacement_[i]->text();
  }
  return pairs;
}

// What is saved is exactly what pairsInForce was answering.
void ReplacementWindow::SaveClick() {
  if (Pairs().Save(context_.folder))
    context_.prompts.Message(QStringLiteral("保存完成！"));
  else
    context_.prompts.Message(QStringLiteral("保存失败：") +
                             JoinPath(context_.folder, kReplacementFile));
}

}  // namespace rivulo
