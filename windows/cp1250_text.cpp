/*
 * Converts between code page 1250 bytes and Qt text one unit at a time, so both directions keep
 * the length.
 */
#include "windows/cp1250_text.h"

#include "platform/code_page_1250.h"

namespace windows {

QString DecodeCp1250(std::string_view bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QChar(platform::Cp1250ToUnicode(static_cast<unsigned char>(c)));
    return text;
}

std::string EncodeCp1250(const QString& text)
{
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    for (const QChar ch : text) {
        // A negative result means no byte exists. The loop sees UTF-16 units, so a surrogate pair
        // yields two bytes.
        const int byte = platform::UnicodeToCp1250(ch.unicode());
        bytes.push_back(byte < 0 ? '?' : char(byte));
    }
    return bytes;
}

} // namespace windows
