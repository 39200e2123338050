// The main window ("TestOCX_new" by its object name): the one top-level
// window of the whole run.
//
// It owns the run-time state (AppContext: settings, credentials, the item
// list ...), shows the item list and the export options, and is the prompts
// of every action and the Ui of the front-end's wiring. Its frame is its own (no system frame): a
// skinned caption bar and three skinned borders. The actions themselves live in the logic
// libraries; the buttons call them through `actions`, which the program fills.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "context/context.h"
#include "front/ui.h"
#include "prompts/prompts.h"
#include "settings/ownshop.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace rivulo {

class ClickLabel;
class Config;
class ControlFactory;
class AppParamsWindow;
class ReplacementWindow;
class SkinBorder;
class SkinCaption;

// What the buttons and links start. An empty entry does nothing. The window
// fills the entries of its own panel, list and windows (own-shop query,
// category import, App parameters, replacements, delete, clear, the two
// links) itself. One runs at a time: a click while one runs does nothing.
struct MainWindowActions {
  using Action = std::function<void(AppContext&, Ui&)>;
  Action addAddresses;           // Command7 "添加网址"
  Action importAddresses;        // Command2 "导入网址"
  Action exportAddresses;        // Command3 "导出网址"
  Action exportItems;            // Command12 "制作复制数据"
  Action chooseCsvFile;          // Command14 "CSV文件位置"
  Action queryOwnShop;           // Command10 "查 询"
  Action importToCategories;     // Command13 "商品导入到选择的类目"
  Action checkForUpdate;         // Command5 "软件升级"
  Action openWatermarkSettings;  // Command6 "设置水印" and Label11
  Action openAppParameters;      // Command15 "app参数"
  Action openReplacements;       // Command4 "设置替换"
  Action deleteSelected;         // Command9 "删除"
  Action clearList;              // Command11 "清空"
  Action openHelp;               // Label10 "帮助"
  Action openServiceSite;        // Label3, the companion web service's site
};

class MainWindow : public QWidget, public Prompts, public Ui {
  Q_OBJECT
 public:
  // `folder` is the application folder; its "rivulo.ini" is read.
  explicit MainWindow(const QString& folder, QWidget* parent = nullptr);
  MainWindow(const QString& folder, const Config& config, QWidget* parent = nullptr);
  ~MainWindow() override;

  AppContext& context() { return *context_; }
  // The skin file of the caption bar and the borders ("<folder>/skin.jss"
  // from start-up).
  void SetSkinPath(const QString& path);
  MainWindowActions actions;

  // The modal boxes and dialogs. Empty: the real ones. Tests answer here so
  // that nothing waits for a person.
  std::function<void(const QString& text)> messageBox;
  std::function<bool(const QString& text)> confirmBox;
  std::function<QString(const QString& filter, bool save)> fileDialog;

  // The replacement window while it is loaded, else null.
  ReplacementWindow* replacementWindow() const;
  // Keeps `changes`, what in a settings window changes the values a run
  // uses, usable only while `starter`, the button that opens that window,
  // is. An action disables the starters of the windows that would disturb
  // it (ControlsDisabledBy); a window opened before the action waits with
  // them, and the action keeps the values it started with.
  void FollowStarter(QWidget* changes, const QString& starter);

  // Prompts
  void Message(const QString& text) override;
  bool Confirm(const QString& text) override;
  QString OpenFileName(const QString& filter) override;
  QString SaveFileName(const QString& filter) override;
  void SetWaitingPanel(bool shown) override;
  void Pump() override;
  void OpenUrl(const QUrl& url) override;

  // Ui
  QString Text(const QString& control) const override;
  void SetText(const QString& control, const QString& text) override;
  bool Checked(const QString& control) const override;
  void SetChecked(const QString& control, bool checked) override;
  void SetEnabled(const QString& control, bool enabled) override;
  bool Enabled(const QString& control) const override;
  void Focus(const QString& control) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void Combo1Click(int index);

 private:
  void Build(const Config& config);
  QWidget* BuildTopRow(ControlFactory& make);
  QWidget* BuildListPanel(ControlFactory& make);
  QWidget* BuildFormatPanel(ControlFactory& make);
  QWidget* BuildStatusPanel(ControlFactory& make);
  QWidget* BuildOptionsPanel(ControlFactory& make);
  QWidget* BuildOwnShopPanel(ControlFactory& make);
  QWidget* BuildUpdateBox(ControlFactory& make);
  void BindItemList();
  void WireControls();
  void CheckControl(const QString& control, const QString& text);
  void QueryOwnShopPanel();       // "查 询": the own-shop query
  void ImportOwnCategories();     // "商品导入到选择的类目"
  void OpenAppParametersWindow();  // "app参数": the App parameter window, modeless
  void OpenReplacementWindow();    // "设置替换": the replacement window, modeless
  // Runs `action` unless one runs already; a close asked for meanwhile
  // comes when it ends.
  void Run(const MainWindowActions::Action& action);
  // Frame placement and window shape, after every resize and state change.
  void Arrange();
  QWidget* Control(const QString& name) const;
  QWidget* MessageParent();

  std::unique_ptr<AppContext> context_;
  SkinCaption* caption_ = nullptr;
  SkinBorder* borders_[3] = {};
  QWidget* client_ = nullptr;
  QWidget* listArea_ = nullptr;
  QWidget* waitingPanel_ = nullptr;
  QListWidget* list1_ = nullptr;
  QPointer<ReplacementWindow> replacementWindow_;
  QPointer<AppParamsWindow> appParametersWindow_;
  // The own shop's categories of the last query; row i is List2's entry i.
  QList<OwnCategory> ownCategories_;
  bool syncingSelection_ = false;
  bool running_ = false;  // an action started by a button is running
};

}  // namespace rivulo
