// The watermark settings window "图片水印设置": the kind, text, size, colour,
// transparency, position and picture of the watermark, a preview to try it
// on, and "保存设置" to write "setsy.txt".
//
// While it is loaded, shown or not, its fields and watermark picture are
// the watermark in force: it puts itself into AppContext::watermarkInForce,
// and once it is gone the context falls back to "setsy.txt". The preview is
// also where the export shows each picture it watermarks.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

#include "watermark/render.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace rivulo {

class AppContext;

class WatermarkWindow : public QWidget {
  Q_OBJECT
 public:
  // Loads the fields from "setsy.txt" of the application folder and the
  // watermark picture it names. A top-level window (parent: its owner).
  explicit WatermarkWindow(AppContext& context, QWidget* owner = nullptr);

  // The dialogs. Empty: the real ones. Tests answer here so that nothing
  // waits for a person. The colour dialog gives an invalid colour for
  // Cancel, the file dialog "" for Cancel.
  std::function<QColor(const QColor& initial)> colourDialog;
  std::function<QString(const QString& filter)> fileDialog;

  // The current field values, saved or not.
  WatermarkSettings Settings() const;
  // The settings with the watermark picture and the window's font.
  Watermark InForce() const;

  AppContext& Context() const { return context_; }
  const QImage& Preview() const { return preview_; }
  const QImage& WatermarkPicture() const { return watermarkPicture_; }

 private Q_SLOTS:
  void PickColourClick();   // "取色"
  void PickPictureClick();  // "取水印图"
  void TestClick();         // "测试水印"
  void RestoreClick();      // "主图复原"
  void SaveClick();         // "保存设置"

 private:
  // The pieces of the window, made once by the constructor.
  QGroupBox* MakeSettingsFrame();
  void AddTextRows(QGridLayout* grid, QWidget* frame);
  void AddColourRow(QGridLayout* grid, QWidget* frame);
  void AddPositionRow(QGridLayout* grid, QWidget* frame);
  void AddPictureRow(QGridLayout* grid, QWidget* frame);
  void AddButtonRow(QGridLayout* grid, QWidget* frame);
  QWidget* MakePictureFrame(QWidget* frame);
  void ConnectFieldChecks();

  void Load();
  void SetKind(WatermarkKind kind);
  void SetSwatch();
  void ShowPreview(const QImage& picture);
  void ShowWatermarkPicture();
  // The checks that run on every change of a field.
  void CheckText();
  void CheckNumber(QLineEdit* field, int low, int high);
  void Reject(QLineEdit* field, const QString& message);

  AppContext& context_;
  QImage preview_;
  QImage watermarkPicture_;
  QColor lastDialogColour_ = Qt::black;
  QString lastChosenName_;

  QLabel* previewLabel_ = nullptr;
  QLabel* pictureLabel_ = nullptr;
  QLabel* swatch_ = nullptr;
  QRadioButton* textKind_ = nullptr;
  QRadioButton* pictureKind_ = nullptr;
  QLineEdit* text_ = nullptr;
  QLineEdit* fontSize_ = nullptr;
  QLineEdit* transparency_ = nullptr;
  QLineEdit* red_ = nullptr;
  QLineEdit* green_ = nullptr;
  QLineEdit* blue_ = nullptr;
  QLineEdit* left_ = nullptr;
  QLineEdit* top_ = nullptr;
  QLineEdit* path_ = nullptr;
  QPushButton* pickColour_ = nullptr;
  QPushButton* pickPicture_ = nullptr;
};

// Opens the watermark window of `context`, modeless, loading it when it is
// not loaded yet, with `owner` (the main window; may be null) as its owner.
WatermarkWindow* ShowWatermarkWindow(AppContext& context, QWidget* owner);

}  // namespace rivulo
