#include "collect/addressfile.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "collect/actions.h"
#include "collect/collect.h"
#include "context/context.h"
#include "web/address.h"
#include "web/files.h"
#include "web/text.h"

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

  // Each address with the id it names: an item address the reader knows,
  // or an old-style address of any host ("http://", "id=").
  const AddressReaderOptions options = AddressReaderOptionsOf(ctx.config);
  QList<std::pair<QString, QString>> held;
  QFile overflow;
  const qint64 overflowLimit = ctx.config.Bytes(QStringLiteral("collect/overflow_lines"));
  qint64 overflowLines = 0;
  qint64 notWritten = 0;
  for (const QString& field : AddressFileFields(DecodeAddressFile(bytes))) {
    const AddressReading reading = ReadOneAddress(field, options);
    QString id;
    if (reading.kind == AddressKind::Item)
      id = reading.id;
    else if (!reading.Known() && IsImportableAddress(field))
      id = ItemIdFromUrl(field).value_or(QString());
    else
      continue;
    if (held.size() < kImportLimit) {
      held.append({field, id});
      continue;
    }
    if (overflowLines >= overflowLimit) {
      ++notWritten;
      continue;
    }
    ++overflowLines;
    if (overflow.fileName().isEmpty()) {
      ctx.prompts.Message(
          QStringLiteral("只导入前1000个商品网址，后面网址将放在‘超出的网址.txt’文件中"));
      overflow.setFileName(ctx.WorkingFile(QStringLiteral("超出的网址") +
                                           QString::number(ctx.clock().time().second()) +
                                           QStringLiteral(".txt")));
      result.overflowFile = overflow.fileName();
      if (!overflow.open(QIODevice::WriteOnly | QIODevice::Truncate)) result.overflowLost = true;
    }
    ++result.overflow;
    const QByteArray line = GbkLine(field);
    if (overflow.isOpen() && overflow.write(line) != line.size()) {
      result.overflowLost = true;
      overflow.close();
    }
  }
  if (overflow.isOpen() && !overflow.flush()) result.overflowLost = true;
  overflow.close();
  // The list part goes on; the user is told which lines are not kept.
  if (result.overflowLost)
    ctx.prompts.Message(QStringLiteral("无法写入文件，超出的网址没有全部记录：") +
                        result.overflowFile);
  if (notWritten > 0) ctx.prompts.Message(CapReport(0, 0, notWritten));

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
