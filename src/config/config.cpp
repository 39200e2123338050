#include "config/config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <cmath>

#include "files/files.h"

namespace rivulo {

const QMap<QString, QString>& Config::Defaults() {
  static const QMap<QString, QString> kDefaults = {
      // Companion web service (primary and mirror host).
      {QStringLiteral("service/primary"), QStringLiteral("http://soft.rivulo.cn")},
      {QStringLiteral("service/mirror"), QStringLiteral("http://soft2.rivulo.cn")},
      // Marketplace hosts and domains.
      {QStringLiteral("web/item_host"), QStringLiteral("item.taobao.com")},
      {QStringLiteral("web/short_wait_ms"), QStringLiteral("5000")},
      {QStringLiteral("web/long_wait_ms"), QStringLiteral("60000")},
      // The most bytes of one page or gateway answer, and of one downloaded
      // file (picture, update); a longer transfer is aborted and fails.
      {QStringLiteral("web/page_bytes"), QStringLiteral("16777216")},
      {QStringLiteral("web/picture_bytes"), QStringLiteral("33554432")},
      // A PEM file of certificates trusted for https beside the system's
      // (private deployments, the offline world); "" trusts the system's
      // alone.
      {QStringLiteral("web/ca_file"), QString()},
      // A downloaded picture in a format the listing tools do not read
      // (WebP) is stored as a JPEG of this quality; larger pictures than
      // these are not decoded.
      {QStringLiteral("web/jpeg_quality"), QStringLiteral("90")},
      {QStringLiteral("web/convert_max_pixels"), QStringLiteral("40000000")},
      {QStringLiteral("web/convert_max_side"), QStringLiteral("20000")},
      // Add action: addresses of other marketplaces and the service pages
      // that present the separate tools for them.
      {QStringLiteral("collect/paipai_domain"), QStringLiteral("paipai.com")},
      {QStringLiteral("collect/portal_domain"), QStringLiteral("qq.com")},
      {QStringLiteral("collect/alibaba_domain"), QStringLiteral("1688.com")},
      {QStringLiteral("collect/paipai_tool_page"), QStringLiteral("/soft/velmora/paipai_tool.htm")},
      {QStringLiteral("collect/alibaba_tool_page"),
       QStringLiteral("/soft/velmora/alibaba_tool.htm")},
      // The walk of a shop's list pages ends after this many pages in a row
      // that gave no item, or only the ids of the page before.
      {QStringLiteral("collect/idle_pages"), QStringLiteral("10")},
      // The most list pages one walk reads, and the most lines one overflow
      // file takes; what lies past them is reported, not read.
      {QStringLiteral("collect/max_pages"), QStringLiteral("500")},
      {QStringLiteral("collect/overflow_lines"), QStringLiteral("100000")},
      {QStringLiteral("collect/address_file_bytes"), QStringLiteral("67108864")},
      // A list page that could not be read is asked once more after this
      // pause.
      {QStringLiteral("collect/page_retry_ms"), QStringLiteral("3000")},
      // The walk fetches this many list pages at once while it reads them
      // in order; 1 fetches one page at a time.
      {QStringLiteral("collect/pages_in_flight"), QStringLiteral("4")},
      // The address reader: hosts of short links (fetched once, redirects
      // followed up to the bound), hosts whose addresses are shops besides
      // the marketplace's shop host names, and the longest pasted text read.
      {QStringLiteral("collect/short_link_hosts"), QStringLiteral("m.tb.cn,e.tb.cn")},
      {QStringLiteral("collect/short_link_redirects"), QStringLiteral("10")},
      {QStringLiteral("collect/shop_hosts"), QString()},
      {QStringLiteral("collect/pasted_text_chars"), QStringLiteral("65536")},
      // Export: the placeholder picture for a failed picture-space picture and
      // the two picture-host label rewrites of the description pictures.
      {QStringLiteral("export/placeholder_host"), QStringLiteral("img01.taobaocdn.com")},
      {QStringLiteral("export/rewrite1_from"), QStringLiteral("img01")},
      {QStringLiteral("export/rewrite1_to"), QStringLiteral("img03")},
      {QStringLiteral("export/rewrite2_from"), QStringLiteral("img02")},
      {QStringLiteral("export/rewrite2_to"), QStringLiteral("img04")},
      {QStringLiteral("export/title_folder_wait_ms"), QStringLiteral("5000")},
      // Thumbnail and format suffixes ("_430x430q90.jpg", "_.webp") are
      // removed from picture addresses, so the original is fetched.
      {QStringLiteral("export/original_pictures"), QStringLiteral("1")},
      // The most description pictures one item lists and downloads.
      {QStringLiteral("export/description_pictures"), QStringLiteral("500")},
      // A picture that could not be stored is fetched once more after this
      // pause.
      {QStringLiteral("export/picture_retry_ms"), QStringLiteral("1000")},
      // The export gathers this many items at once (answers and pictures)
      // while it writes them in list order; 1 gathers one item at a time.
      {QStringLiteral("export/items_in_flight"), QStringLiteral("8")},
      {QStringLiteral("export/items_ahead"), QStringLiteral("100")},
      // Requests sent ahead that may be on the wire at once.
      {QStringLiteral("web/parallel_requests"), QStringLiteral("12")},
      {QStringLiteral("web/prefetch_bytes"), QStringLiteral("67108864")},
      {QStringLiteral("web/spool_bytes"), QStringLiteral("1073741824")},
      // Nothing more is fetched ahead while the disk of the data pack has
      // less free space than this.
      {QStringLiteral("export/min_free_bytes"), QStringLiteral("67108864")},
      // The most bytes of one working file of the application folder
      // ("setsy.txt", "re.txt", "ifapp.txt", ...); a longer one is not read.
      {QStringLiteral("files/working_file_bytes"), QStringLiteral("16777216")},
      // Watermarking: a picture address holding this statistics host is no
      // picture of the item.
      {QStringLiteral("watermark/statistics_host"), QStringLiteral("cnzz.com")},
      // Skin file: what reading one may cost (it may come from the service).
      {QStringLiteral("skin/max_file_bytes"), QStringLiteral("4194304")},
      {QStringLiteral("skin/max_pixels"), QStringLiteral("4194304")},
      {QStringLiteral("skin/max_picture_side"), QStringLiteral("4096")},
      // Self-update: the publisher's Ed25519 public key (base64) that the
      // updater's signature must verify with; empty refuses every update.
      {QStringLiteral("update/public_key"), QString()},
      {QStringLiteral("update/max_updater_bytes"), QStringLiteral("67108864")},
      // Where the verified updater is copied (into a new folder of mode 0700)
      // and started from; empty: the system's temporary folder.
      {QStringLiteral("update/copy_folder"), QString()},
  };
  return kDefaults;
}

const QMap<QString, Config::Range>& Config::Ranges() {
  // Every number the program reads from the file, with the values it can
  // work with: a wait of -1 ms would never end, a count near the end of its
  // type overflows the arithmetic done on it.
  constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
  constexpr qint64 kGiB = 1024LL * 1024 * 1024;
  static const QMap<QString, Range> kRanges = {
      {QStringLiteral("web/short_wait_ms"), {1, kDay}},
      {QStringLiteral("web/long_wait_ms"), {1, kDay}},
      {QStringLiteral("web/page_bytes"), {1, kGiB}},
      {QStringLiteral("web/picture_bytes"), {1, kGiB}},
      {QStringLiteral("web/parallel_requests"), {1, 1000}},
      {QStringLiteral("web/prefetch_bytes"), {1, 64 * kGiB}},
      {QStringLiteral("web/spool_bytes"), {1, 1024 * kGiB}},
      {QStringLiteral("web/jpeg_quality"), {1, 100}},
      {QStringLiteral("web/convert_max_pixels"), {1, 268435456}},
      {QStringLiteral("web/convert_max_side"), {1, 65535}},
      {QStringLiteral("collect/idle_pages"), {1, 1000000}},
      {QStringLiteral("collect/max_pages"), {1, 1000000}},
      {QStringLiteral("collect/overflow_lines"), {1, 100000000}},
      {QStringLiteral("collect/address_file_bytes"), {1, 64 * kGiB}},
      {QStringLiteral("collect/page_retry_ms"), {0, kDay}},
      {QStringLiteral("collect/pages_in_flight"), {1, 1000}},
      {QStringLiteral("collect/short_link_redirects"), {0, 100}},
      {QStringLiteral("collect/pasted_text_chars"), {1, 64 * 1024 * 1024}},
      {QStringLiteral("export/title_folder_wait_ms"), {0, kDay}},
      {QStringLiteral("export/original_pictures"), {0, 1}},
      {QStringLiteral("export/description_pictures"), {0, 100000}},
      {QStringLiteral("export/picture_retry_ms"), {0, kDay}},
      {QStringLiteral("export/items_in_flight"), {1, 1000}},
      {QStringLiteral("export/items_ahead"), {1, 1000000}},
      {QStringLiteral("export/min_free_bytes"), {0, 1024 * kGiB}},
      {QStringLiteral("files/working_file_bytes"), {1, 64 * kGiB}},
      {QStringLiteral("skin/max_file_bytes"), {1, kGiB}},
      {QStringLiteral("skin/max_pixels"), {1, 268435456}},
      {QStringLiteral("skin/max_picture_side"), {1, 32767}},
      {QStringLiteral("update/max_updater_bytes"), {1, 4 * kGiB}},
  };
  return kRanges;
}

Config::Config() : values_(Defaults()) {}

Config Config::Load(const QString& applicationFolder) {
  Config config;
  const QString path = JoinPath(applicationFolder, QStringLiteral("rivulo.ini"));
  // A FIFO, a device or a file past the bound of the working files is no
  // settings file: the defaults hold.
  if (!FileExists(path) || QFileInfo(path).size() > WorkingFileBytes()) return config;
  QSettings ini(path, QSettings::IniFormat);
  for (const QString& key : ini.allKeys()) config.Set(key, ini.value(key).toString());
  return config;
}

QString Config::Bounded(const QString& key, const QString& text) {
  const auto range = Ranges().constFind(key);
  if (range == Ranges().constEnd()) return text;
  const QString trimmed = text.trimmed();
  bool whole = false;
  const qint64 value = trimmed.toLongLong(&whole);
  if (whole && value >= range->low && value <= range->high) return trimmed;
  qint64 used = 0;
  if (whole) {
    used = std::clamp(value, range->low, range->high);
  } else {
    // A whole number past the 64 bits, or a number written another way
    // ("1e30", "2.5"): rounded, or the bound on its side; a text that is no
    // number keeps the default.
    bool number = false;
    const double approximate = trimmed.toDouble(&number);
    if (!number || std::isnan(approximate))
      used = Defaults().value(key).toLongLong();
    else if (approximate <= double(range->low))
      used = range->low;
    else if (approximate >= double(range->high))
      used = range->high;
    else
      used = std::llround(approximate);
    used = std::clamp(used, range->low, range->high);
  }
  const QString usedText = QString::number(used);
  if (!adjusted_.contains(key))
    adjusted_.insert(key, QStringLiteral("%1=%2→%3").arg(key, text, usedText));
  return usedText;
}

QStringList Config::Adjusted() const { return adjusted_.values(); }

QString Config::Text(const QString& key) const { return values_.value(key); }

int Config::Number(const QString& key) const { return values_.value(key).toInt(); }

qint64 Config::Bytes(const QString& key) const { return values_.value(key).toLongLong(); }

std::chrono::milliseconds Config::Millis(const QString& key) const {
  return std::chrono::milliseconds(values_.value(key).toLongLong());
}

void Config::Set(const QString& key, const QString& value) { values_[key] = Bounded(key, value); }

bool Config::Save(const QString& path) const {
  QSettings ini(path, QSettings::IniFormat);
  for (auto it = values_.cbegin(); it != values_.cend(); ++it) ini.setValue(it.key(), it.value());
  ini.sync();
  return ini.status() == QSettings::NoError;
}

}  // namespace rivulo
