#pragma once

#include <QString>

#include <string>

namespace trondel {

// Database text is 8-bit Windows-1252; this is how the window shows it.
QString TextoBanco(const std::string& bytes);

// Our own texts (messages, captions) are UTF-8.
inline QString TextoUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace trondel
