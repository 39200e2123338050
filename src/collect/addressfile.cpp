#include "collect/addressfile.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>

#include "collect/actions.h"
#include "collect/collect.h"
#include "context/context.h"
#include "files/files.h"
#include "net/address.h"
#include "text/text.h"

namespace rivulo {

namespace {

bool IsLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// A chosen file name is taken only when it names a text file somewhere.
bool AcceptedFileName(const QString& name) {
  return TrimBlanks(name).contains(QLatin1String("txt"));
}

}  // namespace

QString DecodeAddressFile(const QByteArray& bytes) {
  struct Mark {
    const char* bytes;
    int size;
    QStringConverter::Encoding encoding;
  };
  static const Mark kMarks[] = {{"\xEF\xBB\xBF", 3, QStringConverter::Utf8},
                                {"\xFF\xFE", 2, QStringConverter::Utf16LE},
                                {"\xFE\xFF", 2, QStringConverter::Utf16BE}};
  for (const Mark& m : kMarks) {
    if (!bytes.startsWith(QByteArrayView(m.bytes, m.size))) continue;
    QStringDecoder decoder(m.encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(m.size));
  }
  return DecodeGbk(bytes);
}

QStringList AddressFileFields(const QString& text) {
  QStringList fields;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    while (i < n && text.at(i) == QLatin1Char(' ')) ++i;
    if (i >= n) break;
    qsizetype j = i;
    if (text.at(i) == QLatin1Char('"')) {
      ++i;
      j = i;
      while (j < n && text.at(j) != QLatin1Char('"') && !IsLineEnd(text.at(j))) ++j;
      fields << text.mid(i, j - i);
      if (j < n && text.at(j) == QLatin1Char('"')) {
        ++j;
        while (j < n && text.at(j) != QLatin1Char(',') && !IsLineEnd(text.at(j))) ++j;
      }
    } else {
      while (j < n && text.at(j) != QLatin1Char(',') && !IsLineEnd(text.at(j))) ++j;
      fields << text.mid(i, j - i);
    }
    i = j;
    if (i < n) {
      if (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
      ++i;
    }
  }
  return fields;
}

bool IsImportableAddress(const QString& field) {
  return field.startsWith(QLatin1String("http://")) && field.contains(QLatin1String("id=")) &&
         field.size() > 20;
}

namespace {

// The item id a field of an address file names: an item address the reader
// knows, or an old-style address of any host ("http://", "id="); nothing
// for any other field.
std::optional<QString> ImportedItemId(const QString& field, const AddressReaderOptions& options) {
  const AddressReading reading = ReadOneAddress(field, options);
  if (reading.kind == AddressKind::Item) return reading.id;
  if (!reading.Known() && IsImportableAddress(field))
    return ItemIdFromUrl(field).value_or(QString());
  return std::nullopt;
}

// The addresses past the import's limit go to "超出的网址N.txt", up to
// "collect/overflow_lines" lines; the rest are counted. The user is told of
// the file at its first line, and at the end of whatever it did not take.
class OverflowFile {
 public:
  OverflowFile(AppContext& ctx, ImportResult& result)
      : ctx_(ctx),
        result_(result),
        limit_(ctx.config.Bytes(QStringLiteral("collect/overflow_lines"))) {}

  void Add(const QString& field) {
    if (lines_ >= limit_) {
      ++notWritten_;
      return;
    }
    ++lines_;
    if (file_.fileName().isEmpty()) Open();
    ++result_.overflow;
    const QByteArray line = GbkLine(field);
    if (file_.isOpen() && file_.write(line) != line.size()) {
      result_.overflowLost = true;
      file_.close();
    }
  }

  // The list part goes on; the user is told which lines are not kept.
  void Finish() {
    if (file_.isOpen() && !file_.flush()) result_.overflowLost = true;
    file_.close();
    if (result_.overflowLost)
      ctx_.prompts.Message(QStringLiteral("无法写入文件，超出的网址没有全部记录：") +
                           result_.overflowFile);
    if (notWritten_ > 0) ctx_.prompts.Message(CapReport(0, 0, notWritten_));
  }

 private:
  void Open() {
    ctx_.prompts.Message(
        QStringLiteral("只导入前1000个商品网址，后面网址将放在‘超出的网址.txt’文件中"));
    file_.setFileName(ctx_.WorkingFile(QStringLiteral("超出的网址") +
                                       QString::number(ctx_.clock().time().second()) +
                                       QStringLiteral(".txt")));
    result_.overflowFile = file_.fileName();
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) result_.overflowLost = true;
  }

  AppContext& ctx_;
  ImportResult& result_;
  const qint64 limit_;
  QFile file_;
  qint64 lines_ = 0;
  qint64 notWritten_ = 0;
};

}  // namespace

ImportResult ImportAddresses(AppContext& ctx, const ImportRequest& request) {
  const QString& path = request.file;
  ImportResult result;
  if (path.isEmpty() || !AcceptedFileName(path)) {
    result.outcome = ImportResult::Outcome::NotAnAddressFile;
    return result;
  }
  if (!ctx.CheckCredentials()) {
    result.outcome = ImportResult::Outcome::NoCredential;
    return result;
  }

  // A file past the size of any real list is refused before it is read.
  const qint64 fileLimit = ctx.config.Bytes(QStringLiteral("collect/address_file_bytes"));
  QFile file(path);
  if (file.size() > fileLimit) {
    ctx.prompts.Message(QStringLiteral("网址文件太大（超过%1字节），没有导入").arg(fileLimit));
    result.outcome = ImportResult::Outcome::TooLarge;
    return result;
  }
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(fileLimit) : QByteArray();

  // Each address kept with the id it names, up to the import's limit.
  const AddressReaderOptions options = AddressReaderOptionsOf(ctx.config);
  QList<std::pair<QString, QString>> held;
  OverflowFile overflow(ctx, result);
  for (const QString& field : AddressFileFields(DecodeAddressFile(bytes))) {
    const std::optional<QString> id = ImportedItemId(field, options);
    if (!id) continue;
    if (held.size() < kImportLimit)
      held.append({field, *id});
    else
      overflow.Add(field);
  }
  overflow.Finish();

  TopClient& top = ctx.top();
  top.PickRandomCredential();
  for (const auto& [address, id] : held) {
    QString title;
    if (IsNumber(id) && NumberValue(id) > 0)
      title = DecodeEntities(top.ReadItemFields(TrimBlanks(id), QStringLiteral("title")));
    AppendItem(ctx, id, title);
    ++result.added;
  }
  return result;
}

bool ExportAddresses(AppContext& ctx, const QString& path) {
  Prompts& prompts = ctx.prompts;
  if (path.isEmpty() || !AcceptedFileName(path)) return false;
  QByteArray lines;
  const QString host = ctx.config.ItemHost();
  for (int i = 0; i < ctx.items.Count(); ++i) {
    ctx.items.SetSelected(i, true);
    lines += GbkLine(ItemPageAddress(TrimBlanks(ItemList::EntryId(ctx.items.At(i))), host));
  }
  QSaveFile file(path);
  const bool written = file.open(QIODevice::WriteOnly) && file.write(lines) == lines.size() &&
                       file.commit();
  if (!written) {
    // Saying "done" over a file that is not there would lose the list.
    prompts.Message(QStringLiteral("导出网址失败，无法写入文件：") + path);
    return false;
  }
  prompts.Message(QStringLiteral("导出") + QString::number(ctx.items.Count()) +
                  QStringLiteral("条网址完成"));
  return true;
}

}  // namespace rivulo
