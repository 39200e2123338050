// bench_watermark: what watermarking one stored item picture costs, against
// ImageMagick doing the same job on the same files.
//
//   bench_watermark [--pictures N] [--rounds N] [--composite PATH] [--keep DIR]
//
// It draws N item pictures of 1000 × 1000 pixels (default 20: the largest a
// description picture may be and still be watermarked), stored as JPEG, and
// a watermark picture of 227 × 99. Then, per picture and from a fresh copy
// each time:
//   - WatermarkPictureFile with the picture kind (transparency 30, in the
//     middle) and with the text kind (the default text, 16 points, red);
//   - ImageMagick's `composite -dissolve 70 -geometry +X+Y` of the same
//     watermark picture at the same origin at JPEG quality 80, one process per picture, as one
//     would run it over a folder of pictures.
// Each picture is done by the three jobs one after the other, over --rounds
// rounds (default 3). It reports milliseconds per picture (mean and median
// of wall time), the speed-up over ImageMagick (of the medians), ImageMagick's start-up alone (a 1
// × 1 picture) and the mean channel difference between the two results inside the watermark (the
// same job gives nearly the same pixels). Goal: both kinds at least 2 times faster than ImageMagick
// per picture; the exit status is 2 when one is missed, 1 when a tool fails.
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "watermark/compare.h"  // shared with the tests
#include "watermark/picturefile.h"
#include "watermark/render.h"
#include "watermark/samples.h"

using namespace rivulo;

namespace {

constexpr int kSide = 1000;

void Print(const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A photo-like item picture: a coloured backdrop, soft round shapes and a
// little grain, so that its JPEG is as large as a real one (some hundred KB).
QImage ItemPicture(int index) {
  QImage image(kSide, kSide, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient backdrop(0, 0, kSide, kSide);
  backdrop.setColorAt(0, QColor::fromHsv((index * 37) % 360, 60, 240));
  backdrop.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 120, 160));
  p.fillRect(image.rect(), backdrop);
  QRandomGenerator random(static_cast<quint32>(index + 1));
  for (int k = 0; k < 12; ++k) {
    const QPointF centre(random.bounded(kSide), random.bounded(kSide));
    const qreal radius = 60 + random.bounded(200);
    QRadialGradient ball(centre, radius);
    ball.setColorAt(0, QColor::fromHsv(random.bounded(360), 200, 255));
    ball.setColorAt(1, QColor::fromHsv(random.bounded(360), 220, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(ball);
    p.drawEllipse(centre, radius, radius * 0.8);
  }
  p.end();
  for (int y = 0; y < kSide; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kSide; ++x) {
      const int grain = static_cast<int>(random.bounded(9)) - 4;
      const QRgb c = line[x];
      line[x] = qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                     std::clamp(qBlue(c) + grain, 0, 255));
    }
  }
  return image;
}

bool SaveJpegFile(const QImage& image, const QString& path, int quality) {
  QImageWriter writer(path, "jpeg");
  writer.setQuality(quality);
  return writer.write(image);
}

struct Times {
  QList<double> ms;
  double Mean() const { return std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(); }
  double Median() const {
    QList<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted.at(sorted.size() / 2);
  }
};

bool Fresh(const QString& from, const QString& to) {
  QFile::remove(to);
  return QFile::copy(from, to);
}

// One run of `program`; its wall time in milliseconds, or -1 when it failed.
double Timed(const QString& program, const QStringList& args) {
  QProcess process;
  QElapsedTimer timer;
  timer.start();
  process.start(program, args);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    Print(QStringLiteral("%1 failed: %2")
              .arg(program, QString::fromLocal8Bit(process.readAllStandardError())));
    return -1;
  }
  return timer.nsecsElapsed() / 1e6;
}

// The watermark picture as "logo.jpg" and `count` item pictures in
// "originals/"; their paths, or none when one cannot be written.
QStringList DrawPictures(const QDir& dir, int count, const QString& logo) {
  if (!SaveJpegFile(SampleWatermarkPicture(), logo, 95)) return {};
  QStringList originals;
  qint64 bytes = 0;
  for (int i = 0; i < count; ++i) {
    originals << dir.filePath(QStringLiteral("originals/p%1.jpg").arg(i));
    if (!SaveJpegFile(ItemPicture(i), originals.last(), 90)) return {};
    bytes += QFile(originals.last()).size();
  }
  Print(QStringLiteral(
            "%1 item pictures of %2 × %2 pixels, %3 KB each on average; watermark picture 227 × 99")
            .arg(count)
            .arg(kSide)
            .arg(bytes / 1024.0 / count, 0, 'f', 0));
  return originals;
}

struct JobTimes {
  Times picture, text, magick;
};

// Per picture, from a fresh copy each time, the three jobs one after the
// other: a load from elsewhere on the machine falls on all three alike.
// False when one of them fails.
bool TimeJobs(const QDir& dir, const QStringList& originals, int rounds, const QString& composite,
              const QString& logo, const Watermark& pictureKind, const Watermark& textKind,
              const QRect& mark, JobTimes& times) {
  const auto ours = [&dir](const char* sub, const QString& original, const Watermark& w,
                           Times& spent) {
    const QString target =
        dir.filePath(QString::fromLatin1(sub) + "/" + QFileInfo(original).fileName());
    if (!Fresh(original, target)) return false;
    QElapsedTimer timer;
    timer.start();
    const WatermarkOutcome outcome = WatermarkPictureFile(target, w, QString());
    spent.ms << timer.nsecsElapsed() / 1e6;
    return outcome == WatermarkOutcome::Written;
  };
  const QString geometry = QStringLiteral("+%1+%2").arg(mark.x()).arg(mark.y());
  for (int round = 0; round < rounds; ++round) {
    for (const QString& original : originals) {
      if (!ours("picture", original, pictureKind, times.picture) ||
          !ours("text", original, textKind, times.text)) {
        Print("WatermarkPictureFile did not write a picture");
        return false;
      }
      const QString target = dir.filePath("magick/" + QFileInfo(original).fileName());
      const double ms = Timed(composite, {"-dissolve", "70", "-geometry", geometry, logo, original,
                                          "-quality", "80", target});
      if (ms < 0) return false;
      times.magick.ms << ms;
    }
  }
  return true;
}

// Where the time of one picture goes (picture kind), stage by stage.
void PrintStages(const QDir& dir, const QStringList& originals, const Watermark& pictureKind) {
  Times describe, decode, render, encode;
  for (const QString& original : originals) {
    QElapsedTimer timer;
    timer.start();
    IsOversizedPicture(original, QString());
    describe.ms << timer.nsecsElapsed() / 1e6;
    timer.restart();
    QImage image(original, "jpeg");
    decode.ms << timer.nsecsElapsed() / 1e6;
    timer.restart();
    RenderWatermark(image, pictureKind);
    render.ms << timer.nsecsElapsed() / 1e6;
    timer.restart();
    SaveJpeg(image, dir.filePath("stage.jpg"), kWatermarkJpegQuality);
    encode.ms << timer.nsecsElapsed() / 1e6;
  }
  Print(QStringLiteral("stages (picture kind, medians): header %1 ms, decode %2 ms, render %3 ms, "
                       "encode and rename %4 ms")
            .arg(describe.Median(), 0, 'f', 2)
            .arg(decode.Median(), 0, 'f', 1)
            .arg(render.Median(), 0, 'f', 2)
            .arg(encode.Median(), 0, 'f', 1));
}

// ImageMagick's own start-up: the same command on pictures of one pixel.
void PrintMagickStartup(const QDir& dir, const QString& composite) {
  const QString dot = dir.filePath("dot.jpg");
  SaveJpegFile(QImage(1, 1, QImage::Format_RGB32), dot, 80);
  Times startup;
  for (int i = 0; i < 5; ++i)
    startup.ms << Timed(composite,
                        {"-dissolve", "70", dot, dot, "-quality", "80", dir.filePath("dot2.jpg")});
  Print(QStringLiteral("ImageMagick start-up alone (1 × 1 picture): %1 ms")
            .arg(startup.Median(), 0, 'f', 1));
}

// The same job: the two results inside the watermark, and below it, where
// only the two JPEG encoders differ.
void PrintDifference(const QDir& dir, const QStringList& originals, const QRect& mark) {
  double difference = 0;
  double outside = 0;
  for (const QString& original : originals) {
    const QString name = QFileInfo(original).fileName();
    const QImage a(dir.filePath("picture/" + name));
    const QImage b(dir.filePath("magick/" + name));
    difference += MeanDifference(a, b, mark);
    outside += MeanDifference(a, b, mark.translated(0, mark.height() + 10));
  }
  difference /= originals.size();
  outside /= originals.size();
  Print(QStringLiteral("mean channel difference of the two results inside the watermark: %1 "
                       "(below it, where only the encoders differ: %2)")
            .arg(difference, 0, 'f', 2)
            .arg(outside, 0, 'f', 2));
}

void PrintTimes(const JobTimes& times) {
  const auto line = [&times](const QString& what, const Times& t) {
    Print(QStringLiteral("%1 %2 ms/picture (median %3), %4 × ImageMagick")
              .arg(what, -34)
              .arg(t.Mean(), 7, 'f', 1)
              .arg(t.Median(), 0, 'f', 1)
              .arg(times.magick.Median() / t.Median(), 0, 'f', 1));
  };
  line("WatermarkPictureFile, picture kind", times.picture);
  line("WatermarkPictureFile, text kind", times.text);
  Print(QStringLiteral("%1 %2 ms/picture (median %3)")
            .arg("ImageMagick composite -dissolve 70", -34)
            .arg(times.magick.Mean(), 7, 'f', 1)
            .arg(times.magick.Median(), 0, 'f', 1));
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"pictures", "Item pictures to draw.", "N", "20"});
  parser.addOption({"rounds", "Rounds over the pictures.", "N", "3"});
  parser.addOption({"composite", "ImageMagick's composite program.", "PATH", "composite"});
  parser.addOption({"keep", "Leave the pictures in DIR.", "DIR"});
  parser.process(app);
  const int count = std::max(1, parser.value("pictures").toInt());
  const int rounds = std::max(1, parser.value("rounds").toInt());
  const QString composite = parser.value("composite");

  QTemporaryDir scratch;
  const QString root = parser.isSet("keep") ? parser.value("keep") : scratch.path();
  const QDir dir(root);
  for (const char* sub : {"originals", "picture", "text", "magick"}) dir.mkpath(sub);
  const QString logo = dir.filePath("logo.jpg");
  const QStringList originals = DrawPictures(dir, count, logo);
  if (originals.isEmpty()) return 1;

  Watermark pictureKind;
  pictureKind.settings.kind = WatermarkKind::Picture;
  pictureKind.settings.picturePath = logo;
  pictureKind.picture = QImage(logo);
  Watermark textKind;
  textKind.picture = SampleWatermarkPicture();
  // ImageMagick's gravity rounds a half up; the watermark's origin rounds it
  // to even, so ImageMagick is given the origin itself.
  const QRect mark(
      WatermarkOrigin(QSize(kSide, kSide), pictureKind.picture.size(), pictureKind.settings),
      pictureKind.picture.size());
  JobTimes times;
  if (!TimeJobs(dir, originals, rounds, composite, logo, pictureKind, textKind, mark, times))
    return 1;

  PrintTimes(times);
  PrintStages(dir, originals, pictureKind);
  PrintMagickStartup(dir, composite);
  PrintDifference(dir, originals, mark);
  const bool met = times.magick.Median() >= 2 * times.picture.Median() &&
                   times.magick.Median() >= 2 * times.text.Median();
  Print(met ? "goal (at least 2 × faster than ImageMagick per picture): met"
            : "goal (at least 2 × faster than ImageMagick per picture): MISSED");
  return met ? 0 : 2;
}
