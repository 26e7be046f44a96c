#include "platform/qt/qstringconv.h"

#include <QFile>

#include "platform/core/storedtext.h"
#include "platform/core/utf8.h"

QString AfxToQString(std::string_view bytes) {
    // The list converts every painted cell: valid UTF-8, the usual case, goes straight in.
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromStdString(StoredTextToUtf8(bytes));
}

std::string AfxFromQString(const QString& text) { return text.toStdString(); }

QString AfxPathToQString(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string AfxPathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }
