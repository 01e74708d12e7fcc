#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace review {

// The lines of a log around one of its lines: up to `radius` lines before
// and after line `line` (from 1), read as the walk reads the log, so that
// the serial numbers and the rate around a record can be compared. Raises
// the platform's I/O error for a log that cannot be read.
struct LinesAround {
    std::vector<std::string> lines;
    size_t first = 0; // the line number of lines[0], from 1; 0 when empty
    size_t line = 0;  // the line asked for; past the end when the log is shorter
};
LinesAround ReadLinesAround(std::string_view path, size_t line, size_t radius);

} // namespace review
