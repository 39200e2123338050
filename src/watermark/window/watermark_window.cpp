/*
 * Builds the watermark settings window: a preview of an item picture, the settings fields in a
 * grid and the watermark picture beside them. The constructor lays out the controls, connects
 * every field to its check, loads setsy.txt into the fields and then installs
 * context_.watermarkInForce. The fields hold the values as typed; Settings reads them back, and
 * InForce adds the watermark picture, the window's font family and a callback showing results in
 * the preview. The buttons test on the preview, restore it and save the file; ShowWatermarkWindow
 * reuses an open window of the same context.
 */
#include "watermark/window/watermark_window.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "context/context.h"
#include "files/files.h"
#include "shell/window/widgets.h"
#include "watermark/samples.h"

namespace rivulo {

namespace {

// Passed through DialogFilter before it reaches QFileDialog; the fileDialog hook gets it
// unchanged.
const QString kPictureFilter = QStringLiteral("图片文件(*.jpg;*.gif;*.bmp)|*.jpg;*.gif;*.bmp");
const QString kTextTooLong = QStringLiteral("水印文字请在20个以内");
const QString kFontSizeRange = QStringLiteral("请输入12至72之间的数字");
const QString kPercentRange = QStringLiteral("请输入1至100之间的数字");
// The same size as the sample item picture, so that sample shows unscaled.
const QSize kPreviewSize(543, 398);
const QSize kPictureFrameSize(160, 100);

QLineEdit* Field(const QString& name, int width, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setFixedWidth(width);
  return field;
}

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// A picture on a label of a fixed size: as it is when it fits, else
// shrunk to fit with its proportions kept.
void ShowOn(QLabel* label, const QImage& picture) {
  QPixmap pixmap = QPixmap::fromImage(picture);
  // Only a larger picture is scaled; a smaller one keeps its pixels and sits at the label's
  // alignment: top left on the preview, centred on the watermark picture.
  if (picture.width() > label->width() || picture.height() > label->height())
    pixmap = pixmap.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  label->setPixmap(pixmap);
}

QImage LoadPicture(const QString& path) {
  QImage picture(path);
  // A file that does not load gives a null image, which every caller tests.
  return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// preview_ and watermarkPicture_ start as the samples, so both labels have something to show
// before Load runs.
WatermarkWindow::WatermarkWindow(AppContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(context),
      preview_(SampleItemPicture()),
      watermarkPicture_(SampleWatermarkPicture()) {
  setObjectName(QStringLiteral("FormWatermark"));
  setWindowTitle(QStringLiteral("图片水印设置"));
  setStyleSheet(WindowStyleSheet());

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(10, 10, 10, 10);
  page->setSpacing(8);

  previewLabel_ = new QLabel(this);
  previewLabel_->setObjectName(QStringLiteral("Preview"));
  previewLabel_->setFixedSize(kPreviewSize);
  previewLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  page->addWidget(previewLabel_, 0, Qt::AlignHCenter);
  page->addWidget(MakeSettingsFrame());
  // Connected before Load fills the fields, so every loaded value goes through its check.
  ConnectFieldChecks();

  Load();

  // The context asks the window while it exists, "setsy.txt" once it is gone.
  context_.watermarkInForce = [self = QPointer<WatermarkWindow>(this), folder = context_.folder] {
    // The QPointer becomes null once the window is destroyed, and the folder is captured by value,
    // so a call after the window closes reads the file instead.
    return self ? self->InForce() : LoadWatermark(folder);
  };
}

// The frame "文字水印设置": the fields in a grid, row by row, and the
// watermark picture beside them. The controls are made in the order of the
// window's tab order.
QGroupBox* WatermarkWindow::MakeSettingsFrame() {
  auto* frame = new QGroupBox(QStringLiteral("文字水印设置"), this);
  frame->setObjectName(QStringLiteral("SettingsFrame"));
  auto* frameRow = new QHBoxLayout(frame);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  frameRow->addLayout(grid, 1);

  AddTextRows(grid, frame);
  AddColourRow(grid, frame);
  AddPositionRow(grid, frame);
  AddPictureRow(grid, frame);
  AddButtonRow(grid, frame);
  frameRow->addWidget(MakePictureFrame(frame), 0, Qt::AlignTop);
  return frame;
}

// The kind, the text, the font size and the transparency (rows 0 to 3).
void WatermarkWindow::AddTextRows(QGridLayout* grid, QWidget* frame) {
  // Both radio buttons have the frame as parent, which makes them exclusive in Qt: checking one
  // unchecks the other.
  textKind_ = new QRadioButton(kTextKindName, frame);
  textKind_->setObjectName(QStringLiteral("TextKind"));
  pictureKind_ = new QRadioButton(kPictureKindName, frame);
  pictureKind_->setObjectName(QStringLiteral("PictureKind"));
  grid->addWidget(textKind_, 0, 0);
  grid->addWidget(pictureKind_, 0, 1);

  text_ = Field(QStringLiteral("WatermarkText"), 170, frame);
  grid->addWidget(new QLabel(QStringLiteral("水印文字"), frame), 1, 0);
  grid->addWidget(text_, 1, 1, 1, 3);

  fontSize_ = Field(QStringLiteral("FontSize"), 50, frame);
  grid->addWidget(new QLabel(QStringLiteral("字号："), frame), 2, 0);
  grid->addWidget(fontSize_, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("数值：12-72"), frame), 2, 2);

  transparency_ = Field(QStringLiteral("Transparency"), 50, frame);
  grid->addWidget(new QLabel(QStringLiteral("透明度："), frame), 3, 0);
  grid->addWidget(transparency_, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("%"), frame), 3, 2);
  grid->addWidget(new QLabel(QStringLiteral("数值:0-100"), frame), 3, 3);
}

// The colour lives in three hidden fields; the swatch shows it (row 4).
void WatermarkWindow::AddColourRow(QGridLayout* grid, QWidget* frame) {
  red_ = Field(QStringLiteral("Red"), 40, frame);
  green_ = Field(QStringLiteral("Green"), 40, frame);
  blue_ = Field(QStringLiteral("Blue"), 40, frame);
  // Never added to the grid; they keep the colour as text, so Settings and the file treat it like
  // the other values.
  for (QLineEdit* hidden : {red_, green_, blue_}) hidden->hide();
  pickColour_ = Button(QStringLiteral("PickColour"), QStringLiteral("取色"), frame);
  swatch_ = new QLabel(frame);
  swatch_->setObjectName(QStringLiteral("Swatch"));
  swatch_->setFixedSize(24, 18);
  grid->addWidget(pickColour_, 4, 0);
  grid->addWidget(swatch_, 4, 1);
}

// "位置：" with the left and top margins in percent (row 5).
void WatermarkWindow::AddPositionRow(QGridLayout* grid, QWidget* frame) {
  left_ = Field(QStringLiteral("LeftPosition"), 50, frame);
  top_ = Field(QStringLiteral("TopPosition"), 50, frame);
  grid->addWidget(new QLabel(QStringLiteral("位置："), frame), 5, 0);
  auto* position = new QHBoxLayout;
  position->addWidget(new QLabel(QStringLiteral("左边距"), frame));
  position->addWidget(left_);
  position->addWidget(new QLabel(QStringLiteral("%"), frame));
  position->addSpacing(12);
  position->addWidget(new QLabel(QStringLiteral("上边距"), frame));
  position->addWidget(top_);
  position->addWidget(new QLabel(QStringLiteral("%"), frame));
  position->addStretch(1);
  grid->addLayout(position, 5, 1, 1, 3);
}

// The watermark picture's path and "取水印图" (row 6).
void WatermarkWindow::AddPictureRow(QGridLayout* grid, QWidget* frame) {
  path_ = Field(QStringLiteral("PicturePath"), 220, frame);
  pickPicture_ = Button(QStringLiteral("PickPicture"), QStringLiteral("取水印图"), frame);
  grid->addWidget(new QLabel(QStringLiteral("水印图片"), frame), 6, 0);
  grid->addWidget(path_, 6, 1, 1, 3);
  grid->addWidget(pickPicture_, 6, 4);
}

// "测试水印", "主图复原" and "保存设置" (row 7), each wired to its click.
void WatermarkWindow::AddButtonRow(QGridLayout* grid, QWidget* frame) {
  auto* buttons = new QHBoxLayout;
  auto* test = Button(QStringLiteral("TestWatermark"), QStringLiteral("测试水印"), frame);
  auto* restore = Button(QStringLiteral("RestorePreview"), QStringLiteral("主图复原"), frame);
  auto* save = Button(QStringLiteral("Save"), QStringLiteral("保存设置"), frame);
  for (QPushButton* button : {test, restore, save}) buttons->addWidget(button);
  buttons->addStretch(1);
  grid->addLayout(buttons, 7, 0, 1, 5);
  connect(test, &QPushButton::clicked, this, &WatermarkWindow::TestClick);
  connect(restore, &QPushButton::clicked, this, &WatermarkWindow::RestoreClick);
  connect(save, &QPushButton::clicked, this, &WatermarkWindow::SaveClick);
}

QWidget* WatermarkWindow::MakePictureFrame(QWidget* frame) {
  auto* pictureFrame = new QGroupBox(frame);
  pictureFrame->setObjectName(QStringLiteral("PictureFrame"));
  auto* pictureBox = new QVBoxLayout(pictureFrame);
  pictureLabel_ = new QLabel(pictureFrame);
  pictureLabel_->setObjectName(QStringLiteral("WatermarkPicture"));
  pictureLabel_->setFixedSize(kPictureFrameSize);
  pictureLabel_->setAlignment(Qt::AlignCenter);
  pictureBox->addWidget(pictureLabel_);
  return pictureFrame;
}

// Every change of a field is checked at once; the kind switches the fields
// that apply, the colour fields redraw the swatch.
void WatermarkWindow::ConnectFieldChecks() {
  // toggled fires when textKind_ is checked and when it is unchecked, so this one connection
  // follows the choice of either kind.
  connect(textKind_, &QRadioButton::toggled, this,
          [this](bool on) { SetKind(on ? WatermarkKind::Text : WatermarkKind::Picture); });
  connect(text_, &QLineEdit::textChanged, this, &WatermarkWindow::CheckText);
  // The font size takes 12 to 72; CheckNumber picks its message from the low bound of 12.
  connect(fontSize_, &QLineEdit::textChanged, this, [this] { CheckNumber(fontSize_, 12, 72); });
  for (QLineEdit* percent : {transparency_, left_, top_})
    connect(percent, &QLineEdit::textChanged, this,
            [this, percent] { CheckNumber(percent, 1, 100); });
  for (QLineEdit* channel : {red_, green_, blue_})
    connect(channel, &QLineEdit::textChanged, this, &WatermarkWindow::SetSwatch);
  connect(pickColour_, &QPushButton::clicked, this, &WatermarkWindow::PickColourClick);
  connect(pickPicture_, &QPushButton::clicked, this, &WatermarkWindow::PickPictureClick);
}

void WatermarkWindow::Load() {
  const WatermarkSettings s = WatermarkSettings::Load(context_.folder);
  (s.kind == WatermarkKind::Text ? textKind_ : pictureKind_)->setChecked(true);
  SetKind(s.kind);
  const std::pair<QLineEdit*, QString> values[] = {
      {text_, s.text}, {fontSize_, s.fontSize}, {transparency_, s.transparency},
      {red_, s.red},   {green_, s.green},       {blue_, s.blue},
      {left_, s.left}, {top_, s.top},           {path_, s.picturePath}};
  for (const auto& [field, value] : values) {
    // A value equal to the field's text fires no change but is checked all
    // the same: an empty number in the file brings its range message.
    const bool unchanged = field->text() == value;
    field->setText(value);
    if (unchanged) Q_EMIT field->textChanged(value);
  }
  SetSwatch();
  // Chosen as LoadWatermark does, so the window and a run without it use the same picture for the
  // same file.
  watermarkPicture_ = WatermarkPictureFor(s, context_.folder);
  ShowWatermarkPicture();
  ShowPreview(preview_);
}

WatermarkSettings WatermarkWindow::Settings() const {
  WatermarkSettings s;
  s.kind = textKind_->isChecked() ? WatermarkKind::Text : WatermarkKind::Picture;
  s.text = text_->text();
  s.fontSize = fontSize_->text();
  s.transparency = transparency_->text();
  s.red = red_->text();
  s.green = green_->text();
  s.blue = blue_->text();
  s.left = left_->text();
  s.top = top_->text();
  s.picturePath = path_->text();
  return s;
}

Watermark WatermarkWindow::InForce() const {
  Watermark w;
  w.settings = Settings();
  // The picture loaded or last picked: editing the path field by hand does not change it, only
  // Load and PickPictureClick do.
  w.picture = watermarkPicture_;
  w.fontFamily = font().family();
  // The QPointer lets a Watermark kept after the window is gone drop the preview instead of
  // reaching a destroyed window.
  w.shown = [self = QPointer<WatermarkWindow>(const_cast<WatermarkWindow*>(this))](const QImage& p) {
    if (self) self->ShowPreview(p);
  };
  return w;
}

void WatermarkWindow::SetKind(WatermarkKind kind) {
  const bool text = kind == WatermarkKind::Text;
  // The colour applies only to the text kind; the picture kind draws the picture's own colours.
  for (QWidget* control : std::initializer_list<QWidget*>{text_, fontSize_, pickColour_})
    control->setEnabled(text);
  for (QWidget* control : std::initializer_list<QWidget*>{path_, pickPicture_})
    control->setEnabled(!text);
}

void WatermarkWindow::SetSwatch() {
  const WatermarkSettings s = Settings();
  // Read through the same Value methods as the rendering, so the swatch shows the colour that will
  // be drawn; a field that is no number shows as 0.
  swatch_->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);")
                             .arg(s.RedValue())
                             .arg(s.GreenValue())
                             .arg(s.BlueValue()));
}

void WatermarkWindow::ShowPreview(const QImage& picture) {
  preview_ = picture;
  ShowOn(previewLabel_, preview_);
}

void WatermarkWindow::ShowWatermarkPicture() { ShowOn(pictureLabel_, watermarkPicture_); }

void WatermarkWindow::Reject(QLineEdit* field, const QString& message) {
  // Every rejection shows its message, whether or not the window is visible.
  context_.prompts.Message(message);
  // A window not shown (loaded for the export, or still loading) keeps the
  // focus where it is.
  if (isVisible()) field->setFocus();
}

void WatermarkWindow::CheckText() {
  const QString typed = text_->text();
  // A '#' would split the file's line, so it is removed as it is typed; the setText call runs this
  // check again on the cleaned text.
  if (typed.contains(QLatin1Char('#'))) {
    const int cursor = text_->cursorPosition();
    QString clean = typed;
    clean.remove(QLatin1Char('#'));
    text_->setText(clean);  // checked again as it changes
    // The old cursor position is kept, but no further than the new end.
    text_->setCursorPosition(std::min<int>(cursor, clean.size()));
    return;
  }
  // Too long a text is cleared whole after the message; clearing runs this check again with an
  // empty text, which passes.
  if (typed.size() > kWatermarkTextLimit) {
    context_.prompts.Message(kTextTooLong);
    text_->clear();
    if (isVisible()) text_->setFocus();
  }
}

void WatermarkWindow::CheckNumber(QLineEdit* field, int low, int high) {
  // The low bound picks the message: 12 means the font size, anything else a percentage.
  if (!InWholeRange(field->text(), low, high))
    Reject(field, low == 12 ? kFontSizeRange : kPercentRange);
}

void WatermarkWindow::PickColourClick() {
  // When the colourDialog hook is set it replaces the modal dialog.
  const QColor chosen = colourDialog ? colourDialog(lastDialogColour_)
                                     : QColorDialog::getColor(lastDialogColour_, this);
  // Cancel gives the colour the dialog last returned.
  if (chosen.isValid()) lastDialogColour_ = chosen;
  // Set on cancel as well, so the fields and the swatch take whatever lastDialogColour_ holds.
  red_->setText(QString::number(lastDialogColour_.red()));
  green_->setText(QString::number(lastDialogColour_.green()));
  blue_->setText(QString::number(lastDialogColour_.blue()));
}

void WatermarkWindow::PickPictureClick() {
  const QString chosen = fileDialog ? fileDialog(kPictureFilter)
                                    : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                   DialogFilter(kPictureFilter));
  // Cancel repeats the name chosen last.
  if (!chosen.isEmpty()) lastChosenName_ = chosen;
  const QString name = lastChosenName_.trimmed();
  // A loose test: "jpg", "gif" or "bmp" anywhere in the name, letter case kept. A name that passes
  // goes into the path field even when it will not load; the picture itself is loaded only for the
  // picture kind and the strict ending test.
  if (!name.contains(QLatin1String("jpg")) && !name.contains(QLatin1String("gif")) &&
      !name.contains(QLatin1String("bmp")))
    return;
  path_->setText(lastChosenName_);
  if (pictureKind_->isChecked() && IsWatermarkPictureName(lastChosenName_)) {
    const QImage picture = LoadPicture(lastChosenName_);
    if (!picture.isNull()) {
      watermarkPicture_ = picture;
      ShowWatermarkPicture();
    }
  }
}

void WatermarkWindow::TestClick() {
  // Works on the preview as it stands, so marks from earlier tests stay under the new one until
  // RestoreClick brings a fresh picture.
  QImage picture = preview_;
  RenderWatermark(picture, InForce());
  ShowPreview(picture);
}

void WatermarkWindow::RestoreClick() {
  // Without the sample file the built-in sample serves.
  const QImage sample = LoadPicture(JoinPath(context_.folder, QStringLiteral("sy_pic1.jpg")));
  ShowPreview(sample.isNull() ? SampleItemPicture() : sample);
}

void WatermarkWindow::SaveClick() {
  // The failure message names the full path of the file that could not be written.
  if (Settings().Save(context_.folder))
    context_.prompts.Message(QStringLiteral("保存完成"));
  else
    context_.prompts.Message(QStringLiteral("保存失败：") +
                             JoinPath(context_.folder, kWatermarkFile));
}

WatermarkWindow* ShowWatermarkWindow(AppContext& context, QWidget* owner) {
  WatermarkWindow* window = nullptr;
  // Top-level widgets are searched for a window of the same context; with WA_DeleteOnClose a
  // closed window leaves this list, so the next call builds a new one and loads the file again.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<WatermarkWindow*>(widget);
    if (form && &form->Context() == &context) window = form;
  }
  if (!window) {
    window = new WatermarkWindow(context, owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  // An existing window is shown, raised and activated just like a new one.
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace rivulo
