/*
 * Builds the frameless main window: a skinned caption bar and three skinned borders around a
 * client area, whose named controls take their initial text, check state and enabled state from a
 * control table through ControlFactory. The constructor builds the widgets before it creates the
 * AppContext, then mirrors the context's item list in List1 and connects each starter control to
 * an entry of `actions`. Run executes those entries one at a time. The window also serves as
 * Prompts and Ui, finding controls by object name under the client area; tests can replace the
 * modal boxes and file dialogs through hooks. Arrange lays out the frame and the client area again
 * after every resize, window-state change or skin change.
 */
#include "shell/window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "config/config.h"
#include "config/service.h"
#include "front/control_actions.h"
#include "front/controlrules.h"
#include "front/controls.h"
#include "prompts/openweb.h"
#include "settings/window/app_params_window.h"
#include "settings/window/replacement_window.h"
#include "shell/window/widgets.h"
#include "skin/store.h"
#include "skin/window/border.h"
#include "skin/window/caption.h"

namespace rivulo {

namespace {
const QString kCaption = QStringLiteral("Rivulov1.1");
// 12105 x 8715 twips.
constexpr int kWindowWidth = 807;
constexpr int kWindowHeight = 581;
// Fixed, so all extra width goes to the item-list panel, which has stretch 1.
constexpr int kRightColumnWidth = 392;

// An unnamed label that is not in the control table, so Control never finds it by name.
QLabel* Plain(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// Appends a new row to the column; the column layout takes ownership of the row.
QHBoxLayout* Row(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  column->addLayout(row);
  return row;
}

// Installs the column layout on the group box itself.
QVBoxLayout* PanelColumn(QGroupBox* panel) {
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(6, 8, 6, 6);
  column->setSpacing(4);
  return column;
}
}  // namespace

// Builds the named controls with the captions, texts and states of the
// control table.
class ControlFactory {
 public:
  // Indexes the table by control name; QHash::insert replaces, so with a duplicate name the last
  // entry wins.
  explicit ControlFactory(const QList<ControlInitial>& table) {
    for (const ControlInitial& control : table) table_.insert(control.name, control);
  }

  // The object name set here is the key that Control, Text and SetText later use to find the
  // widget. The Initialise overload is chosen by W's static type: push buttons, radio buttons and
  // check boxes all take the QAbstractButton one. A name missing from the table yields a default
  // widget that is left enabled.
  template <typename W>
  W* Make(const QString& name, QWidget* parent) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    const auto found = table_.constFind(name);
    if (found == table_.constEnd()) {
      qWarning("control %s is missing from the control table", qPrintable(name));
      return widget;
    }
    Initialise(widget, *found);
    widget->setEnabled(found->enabled);
    return widget;
  }

 private:
  // Only checkable buttons take `checked`; for a push button the flag is ignored.
  static void Initialise(QAbstractButton* button, const ControlInitial& c) {
    button->setText(c.text);
    if (button->isCheckable()) button->setChecked(c.checked);
  }
  static void Initialise(QLineEdit* edit, const ControlInitial& c) { edit->setText(c.text); }
  static void Initialise(QLabel* label, const ControlInitial& c) { label->setText(c.text); }
  static void Initialise(QComboBox* combo, const ControlInitial& c) {
    combo->setEditable(true);
    // The list holds the three modes only; a typed text (Enter included) is
    // no choice from the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(kCollectionModes);
    // The item itself, not only its text: an editable combo whose text names
    // another item than the current one takes leaving it for a choice.
    const int index = combo->findText(c.text);
    // A text that names no mode becomes the edit text only, and the current item stays at index 0.
    if (index >= 0)
      combo->setCurrentIndex(index);
    else
      combo->setCurrentText(c.text);
  }
  // Lists start empty; only `enabled` from the table applies to them.
  static void Initialise(QListWidget*, const ControlInitial&) {}

  QHash<QString, ControlInitial> table_;
};

// Delegates after loading the configuration from `folder`.
MainWindow::MainWindow(const QString& folder, QWidget* parent)
    : MainWindow(folder, Config::Load(folder), parent) {}

// BindItemList and WireControls need both the widgets from Build and context_, so they run after
// both exist. The window is then centred on the primary screen's work area when a screen is
// available.
MainWindow::MainWindow(const QString& folder, const Config& config, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("TestOCX_new"));
  setWindowTitle(kCaption);
  Build(config);
  context_ = std::make_unique<AppContext>(*this, folder, config);
  BindItemList();
  WireControls();

  setMinimumSize(kMinimumWindowWidth, kMinimumWindowHeight);
  resize(kWindowWidth, kWindowHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  // Lays out the frame and the client area for the final size.
  Arrange();
}

// Left to QWidget's destructor, this child would be deleted only after the context_ member has
// already been destroyed, because members are destroyed before base classes. data() is null once
// the window has closed itself, and deleting null does nothing.
MainWindow::~MainWindow() {
  // The replacement window hands the pairs in force back to the context
  // when it goes, so it must go while the context is still there.
  delete replacementWindow_.data();
}

// Null after the window closed, because WA_DeleteOnClose deleted it and the QPointer cleared
// itself.
ReplacementWindow* MainWindow::replacementWindow() const { return replacementWindow_.data(); }

// The skin limits go to the shared store before the caption and borders that draw from it are
// created.
void MainWindow::Build(const Config& config) {
  setStyleSheet(WindowStyleSheet());
  QFont font = this->font();
  font.setPointSize(9);
  setFont(font);

  // The frame: the skinned caption bar and three borders, drawn from the
  // program's own skin until start-up hands them "skin.jss".
  SkinStore::Shared().SetLimits(SkinLimits::From(config));
  caption_ = new SkinCaption(this);
  caption_->setObjectName(QStringLiteral("QVCAPTION1"));
  connect(caption_, &SkinCaption::FrameChanged, this, &MainWindow::Arrange);
  // Border type t is stored at index t - 1; Arrange uses index 0 as the left border, 1 as the
  // right and 2 as the bottom.
  for (int type = 1; type <= 3; ++type) {
    SkinBorder* border = new SkinBorder(this);
    border->setObjectName(QStringLiteral("QVBORDER") + QString::number(type));
    border->SetBORDERTYPE(type);
    connect(border, &SkinBorder::FrameChanged, this, &MainWindow::Arrange);
    borders_[type - 1] = border;
  }

  // The table's texts depend on the configuration's item host and primary host.
  ControlFactory make(MainWindowControls(config.ItemHost(), config.PrimaryHost()));
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("Client"));
  auto* page = new QVBoxLayout(client_);
  page->setContentsMargins(6, 6, 6, 6);
  page->setSpacing(6);
  page->addWidget(BuildTopRow(make));

  auto* body = new QHBoxLayout;
  body->setSpacing(6);
  // The list panel takes all width that the fixed right column leaves.
  body->addWidget(BuildListPanel(make), 1);
  auto* rightColumn = new QWidget(client_);
  rightColumn->setFixedWidth(kRightColumnWidth);
  auto* right = new QVBoxLayout(rightColumn);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(4);
  right->addWidget(BuildFormatPanel(make));
  right->addWidget(BuildStatusPanel(make));
  right->addWidget(BuildOptionsPanel(make));
  right->addWidget(BuildOwnShopPanel(make), 1);
  right->addWidget(BuildUpdateBox(make));
  body->addWidget(rightColumn);
  page->addLayout(body, 1);
}

QWidget* MainWindow::BuildTopRow(ControlFactory& make) {
  auto* top = new QWidget(client_);
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* combo = make.Make<QComboBox>(QStringLiteral("Combo1"), top);
  combo->setFixedWidth(96);
  row->addWidget(combo);
  row->addWidget(make.Make<QLineEdit>(QStringLiteral("Text2"), top), 1);
  row->addWidget(make.Make<QPushButton>(QStringLiteral("Command7"), top));
  row->addWidget(make.Make<QPushButton>(QStringLiteral("Command2"), top));
  auto* help = make.Make<ClickLabel>(QStringLiteral("Label10"), top);
  help->SetLink();
  row->addSpacing(4);
  row->addWidget(help);
  row->addSpacing(4);
  return top;
}

QWidget* MainWindow::BuildListPanel(ControlFactory& make) {
  auto* panel = new QGroupBox(QStringLiteral("网址ID：商品名"), client_);
  auto* column = PanelColumn(panel);

  listArea_ = new QWidget(panel);
  auto* area = new QVBoxLayout(listArea_);
  area->setContentsMargins(0, 0, 0, 0);
  // Row i of List1 shows item i of the context's ItemList; BindItemList keeps both in step by
  // index.
  list1_ = make.Make<QListWidget>(QStringLiteral("List1"), listArea_);
  list1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Sorting would break the row-to-item match that the selection sync relies on.
  list1_->setSortingEnabled(false);
  area->addWidget(list1_);
  // Lies over the list while the credentials are tried.
  waitingPanel_ = new QFrame(listArea_);
  // It is a child of listArea_ but in no layout; eventFilter and SetWaitingPanel size it to cover
  // the whole area.
  waitingPanel_->setObjectName(QStringLiteral("WaitingPanel"));
  waitingPanel_->setStyleSheet(QStringLiteral(
      "#WaitingPanel { background-color: rgb(255,240,225); border: 1px solid rgb(214,165,120); }"));
  auto* waiting = new QVBoxLayout(waitingPanel_);
  auto* waitingText = new QLabel(QStringLiteral("正在启动中，请稍候..."), waitingPanel_);
  waitingText->setObjectName(QStringLiteral("WaitingText"));
  waitingText->setStyleSheet(QStringLiteral("color: red; font-size: 11pt;"));
  waitingText->setAlignment(Qt::AlignCenter);
  waiting->addWidget(waitingText);
  waitingPanel_->hide();
  // The filter follows the area's resizes so the waiting panel keeps covering the list.
  listArea_->installEventFilter(this);
  column->addWidget(listArea_, 1);

  auto* row = Row(column);
  // Shows the item count; the ItemList's CountChanged signal rewrites it.
  auto* count = make.Make<ClickLabel>(QStringLiteral("Label8"), panel);
  count->SetTextColour(Qt::blue);
  row->addWidget(count, 1);
  row->addWidget(make.Make<QPushButton>(QStringLiteral("Command9"), panel));
  row->addWidget(make.Make<QPushButton>(QStringLiteral("Command11"), panel));
  row->addWidget(make.Make<QPushButton>(QStringLiteral("Command3"), panel));
  return panel;
}

QWidget* MainWindow::BuildFormatPanel(ControlFactory& make) {
  auto* panel = new QGroupBox(QStringLiteral("转换格式"), client_);
  auto* column = PanelColumn(panel);
  auto* options = Row(column);
  // The three radio buttons share `panel` as parent, so Qt makes them mutually exclusive even
  // across rows.
  options->addWidget(make.Make<QRadioButton>(QStringLiteral("Option1"), panel));
  options->addWidget(make.Make<QRadioButton>(QStringLiteral("Option2"), panel));
  options->addStretch(1);
  auto* run = Row(column);
  run->addWidget(make.Make<QRadioButton>(QStringLiteral("Option3"), panel));
  run->addStretch(1);
  run->addWidget(make.Make<QPushButton>(QStringLiteral("Command12"), panel));
  auto* csv = Row(column);
  csv->addWidget(Plain(QStringLiteral("CSV文件"), panel));
  csv->addWidget(make.Make<QLineEdit>(QStringLiteral("Text1"), panel), 1);
  csv->addWidget(make.Make<QPushButton>(QStringLiteral("Command14"), panel));
  return panel;
}

QWidget* MainWindow::BuildStatusPanel(ControlFactory& make) {
  auto* panel = new QGroupBox(QStringLiteral("导出过程提示"), client_);
  auto* column = PanelColumn(panel);
  auto* status = make.Make<QLabel>(QStringLiteral("Label6"), panel);
  // Long messages must not widen the column.
  status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(status);
  return panel;
}

QWidget* MainWindow::BuildOptionsPanel(ControlFactory& make) {
  auto* panel = new QGroupBox(QStringLiteral("参数"), client_);
  auto* column = PanelColumn(panel);
  // A line edit of fixed pixel width, for short numeric fields.
  auto narrow = [&](const QString& name, int width) {
    auto* edit = make.Make<QLineEdit>(name, panel);
    edit->setFixedWidth(width);
    return edit;
  };

  auto* price = Row(column);
  price->addWidget(make.Make<QCheckBox>(QStringLiteral("Check1"), panel));
  price->addWidget(narrow(QStringLiteral("Text13"), 60));
  price->addWidget(Plain(QStringLiteral("%"), panel));
  price->addSpacing(16);
  price->addWidget(Plain(QStringLiteral("保留小数位"), panel));
  price->addWidget(narrow(QStringLiteral("Text14"), 36));
  price->addStretch(1);

  auto* stock = Row(column);
  stock->addWidget(make.Make<QCheckBox>(QStringLiteral("Check2"), panel));
  stock->addWidget(narrow(QStringLiteral("Text15"), 60));
  stock->addStretch(1);
  stock->addWidget(make.Make<QCheckBox>(QStringLiteral("Check8"), panel));

  auto* pictures = Row(column);
  pictures->addWidget(make.Make<QCheckBox>(QStringLiteral("Check6"), panel));
  pictures->addWidget(make.Make<QCheckBox>(QStringLiteral("Check3"), panel));
  pictures->addStretch(1);
  pictures->addWidget(make.Make<QPushButton>(QStringLiteral("Command15"), panel));

  auto* extras = Row(column);
  extras->addWidget(make.Make<QCheckBox>(QStringLiteral("Check4"), panel));
  extras->addWidget(make.Make<QPushButton>(QStringLiteral("Command6"), panel));
  extras->addStretch(1);
  extras->addWidget(make.Make<QCheckBox>(QStringLiteral("Check5"), panel));
  extras->addWidget(make.Make<QPushButton>(QStringLiteral("Command4"), panel));
  return panel;
}

QWidget* MainWindow::BuildOwnShopPanel(ControlFactory& make) {
  auto* panel = new QGroupBox(QStringLiteral("检测自已的店铺"), client_);
  auto* column = PanelColumn(panel);

  auto* nick = Row(column);
  nick->addWidget(make.Make<QLineEdit>(QStringLiteral("Text8"), panel), 1);
  nick->addWidget(make.Make<QPushButton>(QStringLiteral("Command10"), panel));

  auto* fields = Row(column);
  fields->addWidget(Plain(QStringLiteral("邮费模板ID"), panel));
  fields->addWidget(make.Make<QLineEdit>(QStringLiteral("Text9"), panel), 1);
  fields->addSpacing(6);
  fields->addWidget(Plain(QStringLiteral("所在地"), panel));
  fields->addWidget(make.Make<QLineEdit>(QStringLiteral("Text12"), panel), 1);

  auto* categories = Row(column);
  auto* categoriesLabel = Plain(QStringLiteral("店铺类目"), panel);
  categoriesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  categories->addWidget(categoriesLabel);
  auto* list2 = make.Make<QListWidget>(QStringLiteral("List2"), panel);
  list2->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list2->setMinimumHeight(40);
  categories->addWidget(list2, 1);
  auto* import = new QVBoxLayout;
  import->setSpacing(4);
  import->addWidget(make.Make<QPushButton>(QStringLiteral("Command13"), panel));
  import->addWidget(make.Make<QLineEdit>(QStringLiteral("Text10"), panel));
  import->addStretch(1);
  // Command13 imports the List2 rows selected at click time; its result goes to Text10 and to the
  // hidden Text11.
  categories->addLayout(import);
  // The category ids chosen for the import; never shown.
  make.Make<QLineEdit>(QStringLiteral("Text11"), panel)->hide();
  // The column holds the nick, fields and categories rows, so count() - 1 = 2 is the categories
  // row, which gets all extra height.
  column->setStretch(column->count() - 1, 1);

  auto* site = Row(column);
  // Label11 and Command6 both open the watermark settings; Label3 opens its own text as a web
  // address.
  auto* official = make.Make<ClickLabel>(QStringLiteral("Label11"), panel);
  official->SetTextColour(Qt::red);
  official->setCursor(Qt::PointingHandCursor);
  site->addWidget(official);
  auto* address = make.Make<ClickLabel>(QStringLiteral("Label3"), panel);
  address->SetLink();
  site->addWidget(address);
  site->addStretch(1);
  return panel;
}

QWidget* MainWindow::BuildUpdateBox(ControlFactory& make) {
  auto* box = new QFrame(client_);
  box->setObjectName(QStringLiteral("UpdateBox"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  row->addWidget(make.Make<QPushButton>(QStringLiteral("Command5"), box));
  return box;
}

// Model to view: every ItemList change is applied to List1 by row index. View to model: any
// selection change in List1 copies each row's state into the ItemList.
void MainWindow::BindItemList() {
  ItemList& items = context_->items;
  // Wraps a model-side handler so that syncingSelection_ is set while it changes List1; the
  // itemSelectionChanged handler then skips, and the view's state is not written back while it is
  // still being aligned.
  auto modelSide = [this](auto change) {
    return [this, change](auto... args) {
      syncingSelection_ = true;
      change(args...);
      syncingSelection_ = false;
    };
  };
  connect(&items, &ItemList::Appended, this,
          modelSide([this](int index) { list1_->insertItem(index, context_->items.At(index)); }));
  // takeItem only unlinks the row; the delete frees it.
  connect(&items, &ItemList::Removed, this,
          modelSide([this](int index) { delete list1_->takeItem(index); }));
  connect(&items, &ItemList::Cleared, this, modelSide([this] { list1_->clear(); }));
  connect(&items, &ItemList::SelectionChanged, this,
          modelSide([this](int index, bool selected) {
            if (QListWidgetItem* item = list1_->item(index)) item->setSelected(selected);
          }));
  // Not wrapped, since the count label does not touch the selection.
  connect(&items, &ItemList::CountChanged, this,
          [this](int count) { SetText(QStringLiteral("Label8"), ItemList::CountLabel(count)); });
  // Copies the whole selection, row by row, because the signal does not say which rows changed.
  connect(list1_, &QListWidget::itemSelectionChanged, this, [this] {
    if (syncingSelection_) return;
    for (int row = 0; row < list1_->count(); ++row)
      context_->items.SetSelected(row, list1_->item(row)->isSelected());
  });
}

// Connects each starter control to an entry of `actions` and fills the entries for this window's
// own panels.
void MainWindow::WireControls() {
  using A = MainWindowActions;
  // Every control that starts an action, and the action.
  static const struct {
    const char* control;
    MainWindowActions::Action MainWindowActions::*action;
  } kStarters[] = {
      {"Command7", &A::addAddresses},          {"Command2", &A::importAddresses},
      {"Command3", &A::exportAddresses},       {"Command12", &A::exportItems},
      {"Command14", &A::chooseCsvFile},        {"Command10", &A::queryOwnShop},
      {"Command13", &A::importToCategories},   {"Command5", &A::checkForUpdate},
      {"Command6", &A::openWatermarkSettings}, {"Label11", &A::openWatermarkSettings},
      {"Command15", &A::openAppParameters},    {"Command4", &A::openReplacements},
      {"Command9", &A::deleteSelected},        {"Command11", &A::clearList},
      {"Label10", &A::openHelp},               {"Label3", &A::openServiceSite},
  };
  for (const auto& starter : kStarters) {
    QWidget* control = Control(QString::fromLatin1(starter.control));
    // The entry is read through the member pointer only at click time, so entries filled later, in
    // this function or by the program, still take effect.
    auto run = [this, action = starter.action] { Run(actions.*action); };
    // Only push buttons and ClickLabels can start an action; a missing control casts to null too
    // and ends the program through qFatal.
    if (auto* button = qobject_cast<QPushButton*>(control))
      connect(button, &QPushButton::clicked, this, run);
    else if (auto* label = qobject_cast<ClickLabel*>(control))
      connect(label, &ClickLabel::Clicked, this, run);
    else
      qFatal("control %s starts no action", starter.control);
  }
  // Filled after the connections above, which is enough because each click looks up the entry
  // anew.
  actions.queryOwnShop = [this](AppContext&, Ui&) { QueryOwnShopPanel(); };
  actions.importToCategories = [this](AppContext&, Ui&) { ImportOwnCategories(); };
  actions.openAppParameters = [this](AppContext&, Ui&) { OpenAppParametersWindow(); };
  actions.openReplacements = [this](AppContext&, Ui&) { OpenReplacementWindow(); };
  actions.deleteSelected = [](AppContext& ctx, Ui&) { ctx.items.DeleteSelected(); };
  actions.clearList = [](AppContext& ctx, Ui&) { ctx.items.Clear(); };
  actions.openHelp = [](AppContext& ctx, Ui&) {
    OpenWebAddress(ctx.prompts, ctx.settings.value(slot::kHelpPage));
  };
  actions.openServiceSite = [](AppContext& ctx, Ui& ui) {
    OpenWebAddress(ctx.prompts, ui.Text(QStringLiteral("Label3")));
  };

  auto* combo = findChild<QComboBox*>(QStringLiteral("Combo1"));
  // activated fires for a choice from the list; Combo1Click turns that choice into a prompt.
  connect(combo, &QComboBox::activated, this, &MainWindow::Combo1Click);
  // Only a choice from the list puts a prompt into the address box. The
  // combo also reports a typed text that names a mode as chosen when the
  // typing ends (Enter, focus leaving) unless that mode is already the
  // current item, and its completer would finish a mode name on its own:
  // either would overwrite the address the user typed.
  combo->setCompleter(nullptr);
  // Making an exactly typed mode (case-sensitive) current while the user types means that, when
  // typing ends, the combo finds it already current and reports no choice.
  connect(combo->lineEdit(), &QLineEdit::textChanged, this, [combo](const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0 && index != combo->currentIndex()) combo->setCurrentIndex(index);
  });

  // The checks run on every change of the text, typed or set.
  for (const QString& name : {QStringLiteral("Text1"), QStringLiteral("Text13"),
                             QStringLiteral("Text14"), QStringLiteral("Text15")}) {
    // Each named field is checked on every change, whether the user typed it or SetText set it.
    connect(findChild<QLineEdit*>(name), &QLineEdit::textChanged, this,
            [this, name](const QString& text) { CheckControl(name, text); });
  }
  // A click into the address box or the seller-nick box empties it.
  findChild<QLineEdit*>(QStringLiteral("Text2"))->installEventFilter(this);
  // The filter also clears any other line edit it is installed on; listArea_ is no line edit, so
  // it is not affected.
  findChild<QLineEdit*>(QStringLiteral("Text8"))->installEventFilter(this);
}

// An empty message means the text passed the check. Otherwise the user is told why, and the focus
// returns to the field.
void MainWindow::CheckControl(const QString& control, const QString& text) {
  const QString message = ControlCheckMessage(control, text);
  if (message.isEmpty()) return;
  Message(message);
  Focus(control);
}

void MainWindow::Run(const MainWindowActions::Action& action) {
  // The waits of an action run the window's events, so a control the action
  // leaves enabled can be clicked meanwhile: a second action would run
  // inside the first and, ending first, let a close end the program under
  // the first.
  if (!action || running_) return;
  // Set before the action so that clicks handled during the action's waits are refused.
  running_ = true;
  action(*context_, *this);
  // Cleared before the close check, so the close() below reaches closeEvent with nothing running
  // and really closes.
  running_ = false;
  // A close asked for during the action comes now that nothing is half done.
  if (context_->closing) close();
}

// Prompts come from the chosen item's text; a mode without a prompt leaves the address box
// unchanged.
void MainWindow::Combo1Click(int index) {
  const QString prompt =
      ModePrompt(findChild<QComboBox*>(QStringLiteral("Combo1"))->itemText(index));
  if (!prompt.isEmpty()) SetText(QStringLiteral("Text2"), prompt);
}

// The starter is looked up by name under the client area.
void MainWindow::FollowStarter(QWidget* changes, const QString& starter) {
  FollowEnabledState(changes, Control(starter));
}

void MainWindow::OpenReplacementWindow() {
  // A closed window is deleted (WA_DeleteOnClose), so the QPointer is null again and the next
  // click builds a fresh window, which is linked to its starter once.
  if (!replacementWindow_) {
    replacementWindow_ = new ReplacementWindow(*context_, this);
    replacementWindow_->setAttribute(Qt::WA_DeleteOnClose);
    FollowStarter(replacementWindow_, QStringLiteral("Command4"));
  }
  ShowInFront(replacementWindow_);
}

void MainWindow::QueryOwnShopPanel() {
  const QString nickBox = QStringLiteral("Text8");
  // A refused nick stops the query before any controls are disabled.
  if (!IsValidOwnNick(Text(nickBox))) {
    Message(kOwnNickRefused);
    Focus(nickBox);
    return;
  }
  // Disables the controls of the own-shop query; only a Done result turns them back on.
  SetControlsEnabled(*this, WindowAction::OwnShopQuery, false);
  auto* list2 = client_->findChild<QListWidget*>(QStringLiteral("List2"));
  // The callback empties the postage id, the category name box, List2 and ownCategories_, and
  // writes the nick it is given into the nick box.
  const OwnShopResult result =
      QueryOwnShop(context_->OwnShop(), {Text(nickBox)}, [&](const QString& nick) {
        SetText(nickBox, nick);
        SetText(QStringLiteral("Text9"), QString());
        SetText(QStringLiteral("Text10"), QString());
        list2->clear();
        ownCategories_.clear();
      });
  // Without a working App credential the panel stays disabled, as the
  // rest of the program cannot reach the platform either.
  if (result.outcome != OwnShopResult::Outcome::Done) return;
  SetText(QStringLiteral("Text9"), result.postageId);
  ownCategories_ = result.categories;
  // Rows are added in ownCategories_ order, so List2 row i names category i, which
  // ImportOwnCategories relies on.
  for (const OwnCategory& category : ownCategories_) list2->addItem(category.name);
  SetText(QStringLiteral("Text12"), result.Location());
  SetControlsEnabled(*this, WindowAction::OwnShopQuery, true);
}

void MainWindow::ImportOwnCategories() {
  auto* list2 = client_->findChild<QListWidget*>(QStringLiteral("List2"));
  QList<int> selected;
  // Collects the selected rows in ascending order as indexes into ownCategories_.
  for (int row = 0; row < list2->count(); ++row)
    if (list2->item(row)->isSelected()) selected.append(row);
  // The names go to the visible Text10 and the ids to the hidden Text11.
  const OwnCategoryImport import = rivulo::ImportOwnCategories(ownCategories_, selected);
  SetText(QStringLiteral("Text10"), import.names);
  SetText(QStringLiteral("Text11"), import.ids);
}

// Same lifetime as the replacement window: built on first use and again after each close.
void MainWindow::OpenAppParametersWindow() {
  if (!appParametersWindow_) {
    appParametersWindow_ = new AppParamsWindow(*context_, this);
    appParametersWindow_->setAttribute(Qt::WA_DeleteOnClose);
    FollowStarter(appParametersWindow_, QStringLiteral("Command15"));
  }
  ShowInFront(appParametersWindow_);
}

// --- window events -------------------------------------------------------

void MainWindow::SetSkinPath(const QString& path) {
  // The caption and all three borders switch to the new skin file, and the layout then follows
  // their new sizes.
  caption_->SetPath(path);
  for (SkinBorder* border : borders_) border->SetPath(path);
  Arrange();
}

// The caption spans the full width at the top. The left and right borders fill the height between
// the caption and the bottom border, and the bottom border spans the full width. For example, with
// w = 807, h = 581, a caption 30 high and borders 4 thick, the client area is 799 × 547 at (4,
// 30). When maximised the borders have zero thickness and are hidden, so the client area fills
// everything below the caption.
void MainWindow::Arrange() {
  // Maximised to the work area by the caption, or by the system until the
  // caption takes it over.
  const bool maximised = caption_->Maximised() || isMaximized();
  const int w = width();
  const int h = height();
  const int top = caption_->CaptionHeight();
  const int left = maximised ? 0 : borders_[0]->Thickness();
  const int right = maximised ? 0 : borders_[1]->Thickness();
  const int bottom = maximised ? 0 : borders_[2]->Thickness();
  caption_->setGeometry(0, 0, w, top);
  borders_[0]->setGeometry(0, top, left, h - top - bottom);
  borders_[1]->setGeometry(w - right, top, right, h - top - bottom);
  borders_[2]->setGeometry(0, h - bottom, w, bottom);
  for (SkinBorder* border : borders_) border->setVisible(!maximised);
  client_->setGeometry(left, top, w - left - right, h - top - bottom);

  // The shaped mask applies only to a normal window; a maximised or minimised window keeps its
  // full rectangle.
  if (!maximised && !isMinimized())
    setMask(QRegion(WindowShape(w, h), Qt::WindingFill));
  else
    clearMask();
  update();
}

// The base handler runs first, then the frame follows the new size.
void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

// Maximising, restoring and minimising change the border thickness and the mask.
void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) Arrange();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // An action is running: the close is only recorded, and the window hides until Run ends the
  // action and calls close() again.
  if (running_) {
    // Ending every wait at once would write the item in progress with blank
    // fields: the action stops after it, and the window closes then.
    context_->closing = true;
    event->ignore();
    hide();
    return;
  }
  // The settings windows go with the main window, and so does the process.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  // Deleted here while context_ still exists, as the destructor does.
  delete replacementWindow_.data();
  event->accept();
  // Ends the event loop even if other top-level windows remain.
  QCoreApplication::quit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Keeps the waiting panel covering the list area after each resize.
  if (watched == listArea_ && event->type() == QEvent::Resize) {
    waitingPanel_->setGeometry(listArea_->rect());
  } else if (event->type() == QEvent::MouseButtonPress) {
    // Clears any watched line edit on a mouse press. The event is not consumed, so the press still
    // reaches the edit and places the cursor.
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->clear();
  }
  return QWidget::eventFilter(watched, event);
}

// --- Ui --------------------------------------------------------------------

QWidget* MainWindow::Control(const QString& name) const {
  // Searches the client area recursively and returns the first match, or null; the caption and
  // borders lie outside it and are never found.
  return client_->findChild<QWidget*>(name);
}

// Boxes open over the active window, for example a settings window, and fall back to the main
// window when none is active.
QWidget* MainWindow::MessageParent() {
  QWidget* active = QApplication::activeWindow();
  return active ? active : this;
}

// A set messageBox hook answers instead of the modal box, so tests do not wait for input.
void MainWindow::Message(const QString& text) {
  if (messageBox) {
    messageBox(text);
    return;
  }
  QMessageBox::information(MessageParent(), kCaption, text, QMessageBox::Ok);
}

// Only Ok counts as yes; Cancel or closing the box gives false.
bool MainWindow::Confirm(const QString& text) {
  if (confirmBox) return confirmBox(text);
  return QMessageBox::question(MessageParent(), kCaption, text,
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// With the hook set, `save` tells it which dialog was asked for; the real dialog gets the filter
// converted by DialogFilter.
QString MainWindow::OpenFileName(const QString& filter) {
  if (fileDialog) return fileDialog(filter, false);
  return QFileDialog::getOpenFileName(this, QString(), QString(), DialogFilter(filter));
}

QString MainWindow::SaveFileName(const QString& filter) {
  if (fileDialog) return fileDialog(filter, true);
  return QFileDialog::getSaveFileName(this, QString(), QString(), DialogFilter(filter));
}

QString MainWindow::Text(const QString& control) const {
  QWidget* widget = Control(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  // A list gives its current item's text, or an empty string when it has no current item.
  if (auto* list = qobject_cast<QListWidget*>(widget))
    return list->currentItem() ? list->currentItem()->text() : QString();
  // Unknown names and other widget types read as an empty string.
  return QString();
}

// List widgets and unknown names are ignored. For the editable combo, only the edit text changes,
// not the current item.
void MainWindow::SetText(const QString& control, const QString& text) {
  QWidget* widget = Control(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    edit->setText(text);
  else if (auto* label = qobject_cast<QLabel*>(widget))
    label->setText(text);
  else if (auto* combo = qobject_cast<QComboBox*>(widget))
    combo->setCurrentText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(widget))
    button->setText(text);
}

// False for a missing control and for any control that is not a button.
bool MainWindow::Checked(const QString& control) const {
  auto* button = qobject_cast<QAbstractButton*>(Control(control));
  return button && button->isChecked();
}

void MainWindow::SetChecked(const QString& control, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(Control(control))) button->setChecked(checked);
}

void MainWindow::SetEnabled(const QString& control, bool enabled) {
  if (QWidget* widget = Control(control)) widget->setEnabled(enabled);
}

// A missing control counts as enabled.
bool MainWindow::Enabled(const QString& control) const {
  QWidget* widget = Control(control);
  return !widget || widget->isEnabled();
}

void MainWindow::Focus(const QString& control) {
  if (QWidget* widget = Control(control)) widget->setFocus(Qt::OtherFocusReason);
}

void MainWindow::SetWaitingPanel(bool shown) {
  // Sized anew on each call, since the list area may not have been resized since the panel was
  // last placed.
  waitingPanel_->setGeometry(listArea_->rect());
  waitingPanel_->setVisible(shown);
  // Raised so that it lies above List1 while it is shown.
  if (shown) waitingPanel_->raise();
}

// Runs pending events, clicks included, during an action's waits; this is why Run refuses to start
// a second action.
void MainWindow::Pump() { QCoreApplication::processEvents(); }

void MainWindow::OpenUrl(const QUrl& url) { OpenInSystemBrowser(url); }

}  // namespace rivulo
