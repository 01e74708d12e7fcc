// The record's own log around it.

#include "review/own_log.h"

#include "platform/text_file.h"

namespace review {

// Reads a log from its first line to `radius` lines past the one asked for, keeping the lines from
// `first` on.
LinesAround ReadLinesAround(std::string_view path, size_t line, size_t radius)
{
    LinesAround around;
    around.line = line;
    const size_t first = line > radius ? line - radius : 1;
    const size_t last = line + radius;
    platform::TextFileReader reader;
    reader.Open(path);
    std::string text;
    while (!reader.Eof() && reader.LinesRead() < last) {
        reader.ReadLine(text);
        if (reader.LinesRead() >= first) {
            if (around.lines.empty())
                around.first = reader.LinesRead();
            around.lines.push_back(text);
        }
    }
    reader.Close();
    return around;
}

} // namespace review
