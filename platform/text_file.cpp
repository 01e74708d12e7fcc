#include "text_file.h"

#include "file_system.h"
#include "io_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr size_t kBufferSize = 256 * 1024;

std::map<std::pair<dev_t, ino_t>, int>& HeldFiles()
{
    static std::map<std::pair<dev_t, ino_t>, int> held;
    return held;
}

} // namespace

bool IsHeldForReading(dev_t dev, ino_t ino)
{
    return HeldFiles().count({dev, ino}) != 0;
}

TextFileReader::~TextFileReader()
{
    if (fd_ >= 0) {
        try {
            Close();
        } catch (...) {
        }
    }
}

void TextFileReader::Open(std::string_view path)
{
    if (fd_ >= 0)
        Close();
    CheckPathText(path);
    std::string resolved = ResolvePath(path);
    // Only ordinary files are read. A FIFO would block the open or the
    // first read for good and a device such as /dev/zero never ends, so
    // they are refused like a folder, before the open (which could block
    // or act on a device) and after it.
    struct stat st {};
    if (::stat(resolved.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)))
        throw IoError(kAccessDenied);
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        ThrowErrno(errno, resolved);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        ThrowErrno(err, resolved);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(kAccessDenied);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    ++HeldFiles()[{dev_, ino_}];
    path_ = std::move(resolved);
    buffer_.resize(kBufferSize);
    pos_ = end_ = 0;
    drained_ = false;
}

void TextFileReader::Close()
{
    if (fd_ < 0)
        throw IoError(kFileNotOpen);
    auto& held = HeldFiles();
    auto it = held.find({dev_, ino_});
    if (it != held.end() && --it->second == 0)
        held.erase(it);
    const int fd = fd_;
    fd_ = -1;
    pos_ = end_ = 0;
    if (::close(fd) != 0)
        ThrowErrno(errno, path_);
}

void TextFileReader::RequireOpen() const
{
    if (fd_ < 0)
        throw IoError(kNotOpenForInput);
}

// Refills the buffer when it is used up; false when no byte is left.
bool TextFileReader::Fill()
{
    if (pos_ < end_)
        return true;
    if (drained_)
        return false;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno, path_);
        }
        pos_ = 0;
        end_ = static_cast<size_t>(got);
        if (got == 0)
            drained_ = true;
        // Nothing after a Ctrl-Z is ever read: the buffer ends with the
        // first one, so the lines need only be searched for their CR.
        if (const void* z = std::memchr(buffer_.data(), kCtrlZ, end_)) {
            end_ = size_t(static_cast<const char*>(z) - buffer_.data()) + 1;
            drained_ = true;
        }
        return got > 0;
    }
}

bool TextFileReader::Eof()
{
    RequireOpen();
    return !Fill() || buffer_[pos_] == kCtrlZ;
}

void TextFileReader::ReadLine(std::string& line)
{
    RequireOpen();
    line.clear();
    while (Fill()) {
        const char* start = buffer_.data() + pos_;
        const size_t avail = end_ - pos_;
        // The line ends at the first CR or Ctrl-Z, whichever comes first; a
        // Ctrl-Z can only be the buffer's last byte (see Fill).
        const char* cr = static_cast<const char*>(std::memchr(start, '\r', avail));
        if (!cr && buffer_[end_ - 1] == kCtrlZ) {
            line.append(start, avail - 1);
            pos_ = end_ - 1; // the Ctrl-Z stays unread
            return;
        }
        const size_t span = cr ? size_t(cr - start) : avail;
        line.append(start, span);
        pos_ += span;
        if (cr) {
            ++pos_; // the CR
            if (Fill() && buffer_[pos_] == '\n')
                ++pos_;
            return;
        }
    }
}

std::string TextFileReader::ReadLine()
{
    std::string line;
    ReadLine(line);
    return line;
}

std::vector<std::string> ReadAllLines(std::string_view path)
{
    TextFileReader reader;
    reader.Open(path);
    std::vector<std::string> lines;
    do {
        lines.emplace_back();
        reader.ReadLine(lines.back());
    } while (!reader.Eof());
    reader.Close();
    return lines;
}

} // namespace platform
