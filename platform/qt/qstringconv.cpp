#include "platform/qt/qstringconv.h"

#include <QFile>

#include "platform/core/storedtext.h"

QString AfxToQString(std::string_view bytes) { return QString::fromStdString(StoredTextToUtf8(bytes)); }

std::string AfxFromQString(const QString& text) { return text.toStdString(); }

QString AfxPathToQString(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string AfxPathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }
