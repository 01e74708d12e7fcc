#pragma once

#include <cstddef>
#include "platform/file_snapshot.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char kCtrlZ = '\x1A';

// A classic text file opened for reading. A line ends at a CR, and an LF
// right after that CR is part of the line end; any other LF is an ordinary
// byte. A Ctrl-Z ends the file and is never consumed. Bytes are never
// converted. While a reader holds a file open, that file cannot be opened
// for writing (see IsHeldForReading).
class TextFileReader {
public:
    static constexpr size_t kDefaultBufferSize = 256 * 1024;

    TextFileReader() = default;
    // A reader whose buffer holds `bufferSize` bytes (at least 1): small
    // buffers let tests put line ends and matches on its boundaries.
    explicit TextFileReader(size_t bufferSize);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // Opens `path` (found ignoring letter case) at its first line.
    void Open(std::string_view path);
    bool IsOpen() const { return handle_ != -1; }
    const std::string& Path() const { return path_; }

    // True when no byte is left or the next byte is a Ctrl-Z. Line ends are
    // not skipped. Raises "I/O error 104" when no file is open.
    bool Eof();

    // Reads the next line into `line` (its end not included). At the end of
    // the file it gives the empty text. Raises "I/O error 104" when no file
    // is open.
    void ReadLine(std::string& line);
    std::string ReadLine();

    // Reads on to the next line that contains `needle` (ASCII letters
    // matched ignoring case): reads line after line as ReadLine does, at
    // least one, and stops after a line containing it (returns true) or
    // after the line that reaches the end of the file (returns false). In
    // both cases `line` holds the last line read and the reader stands
    // where that loop would leave it. The lines passed over are not copied:
    // the buffer is searched for the needle directly. Raises "I/O error
    // 104" when no file is open.
    bool SkipToLineContaining(std::string_view needle, std::string& line);

    // The number of lines read since Open, those passed over included: the
    // line number, from 1, of the last line read (0 before the first).
    size_t LinesRead() const { return linesRead_; }

    // Sets the reader at byte `offset` of the file as if it had read the
    // `linesBefore` lines before it: LinesRead() gives `linesBefore`, and
    // the next line read begins there. A line of the file must begin at
    // `offset` (after a CR, and after an LF right after that CR) with
    // `linesBefore` line ends before it, as a count of the same bytes
    // found, and no Ctrl-Z may come before it; the reader takes it on
    // trust. Bytes already in the buffer are not read again. Raises "I/O
    // error 104" when no file is open.
    void SeekToLine(std::uint64_t offset, size_t linesBefore);

    // The file as it was when Open opened it.
    const FileStamp& Opened() const { return opened_; }

    void Close();

private:
    bool Fill();
    bool FillUnlooked();
    void LookForCtrlZ();
    void EndTextAt(size_t ctrlZ);
    bool TextEndsHere();
    bool ReadBehind();
    bool SkipLineByLine(std::string_view needle, std::string& line);
    void RequireOpen() const;

    std::intptr_t handle_ = -1; // the system's descriptor or handle
    std::uint64_t dev_ = 0;     // device (volume) and inode (file index)
    std::uint64_t ino_ = 0;
    std::string path_;
    size_t bufferSize_ = kDefaultBufferSize;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    size_t unlooked_ = 0;  // buffer_[unlooked_, end_) not yet looked at for a Ctrl-Z
    bool drained_ = false; // the descriptor has no more bytes
    size_t linesRead_ = 0;
    std::uint64_t bufferAt_ = 0; // the file's offset of buffer_[0]
    std::uint64_t readAt_ = 0;   // the file's offset the next read reads from
    FileStamp opened_;
};


// Reads a whole file by the classic loop: read a line, add it, stop at the
// end. An empty file gives one empty line. A file too big for the memory
// gives "Not enough memory to read <name>".
std::vector<std::string> ReadAllLines(std::string_view path);

// True while some reader of this process holds the file (device and inode,
// on Windows volume serial number and file index) open; used to refuse
// opening it for writing, as Windows sharing does.
bool IsHeldForReading(std::uint64_t dev, std::uint64_t ino);

} // namespace platform
