/*
 * Builds I/O exceptions that pair a number with a message. The public constructor derives the text
 * from the code through TextFor, while FromSystem and WithText use the private one, which takes
 * the text as given.
 */
#include "platform/io_error.h"

#include "platform/file_system.h"

#include <string>

// The error classes and their texts, the same on every system.
namespace platform {

IoError::IoError(int code) : std::runtime_error(TextFor(code)), code_(code) {}

IoError::IoError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}

IoError IoError::FromSystem(int err)
{
    std::string text("I/O error ");
    text += std::to_string(err);
    return IoError(err, text);
}

IoError IoError::WithText(int code, std::string text)
{
    return IoError(code, text);
}

std::string IoError::TextFor(int code)
{
    switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    default: {
        std::string text("I/O error ");
        text += std::to_string(code);
        return text;
    }
    }
}

IoError NotEnoughMemoryToRead(std::string_view path)
{
    // TextFor would give only "I/O error 8" for this code, so the text is supplied here.
    return IoError::WithText(kNotEnoughMemory, "Not enough memory to read " + std::string(NameOf(path)));
}

// The index is kept beside the text, so a handler need not parse "(7)" out of it.
ListIndexError::ListIndexError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"), index_(index)
{
}

} // namespace platform
