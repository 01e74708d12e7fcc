/*
 * Converts names between raw bytes and shown text.
 */
#include "windows/folder/folder_names.h"

#include "windows/cp1250_text.h"

namespace windows {

QString ShownName(std::string_view bytes)
{
    const QString utf8 = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Bytes that are not valid UTF-8 become replacement characters and encode back differently, so
    // the comparison fails.
    if (utf8.toUtf8() == QByteArrayView(bytes.data(), qsizetype(bytes.size())))
        return utf8;
    return DecodeCp1250(bytes);
}

std::string TypedName(const QString& text)
{
    return text.toStdString();
}

} // namespace windows
