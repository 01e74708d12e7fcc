/*
 * Does the benchmarks' file work with bare POSIX calls and turns a failed read or write into a
 * std::runtime_error through Fail, unless a signal merely interrupted the call. Readers take files
 * in through ReadSome and look for CR bytes. Writers loop until a shrinking view of the bytes is
 * empty, then differ in how they flush and whether they replace the file. RenewFile keeps file
 * contents for the life of the process, so its later calls depend on its first one for the same
 * path.
 */
#include "bench/plain_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path)
{
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

int OpenForReading(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("open", path);
    return fd;
}

// Returns what one successful read gave, which may be less than `size`. Zero means the end of the
// file, so callers loop until they see it or have enough.
size_t ReadSome(int fd, char* into, size_t size, const std::string& path)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0)
            return size_t(got);
        if (errno != EINTR)
            Fail("read", path);
    }
}

std::string FolderOf(const std::string& path)
{
    // "logs/a.log" gives "logs", and a bare "a.log" gives ".", the current folder.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

size_t CountLineEnds(const std::vector<std::string>& paths, std::vector<char>& buffer)
{
    size_t ends = 0;
    for (const std::string& path : paths) {
        const int fd = OpenForReading(path);
        for (;;) {
            // The buffer must not be empty: a read of zero bytes returns 0, which would pass for
            // the end of the file.
            const size_t got = ReadSome(fd, buffer.data(), buffer.size(), path);
            if (got == 0)
                break;
            const char* at = buffer.data();
            const char* const end = at + got;
            // With "a\rb\r" the hits are at 1 and 3, then the remaining length is 0 and memchr
            // returns null. LF is never looked at, so a CR LF pair counts once even when two reads
            // split it.
            while ((at = static_cast<const char*>(std::memchr(at, '\r', size_t(end - at))))) {
                ++ends;
                ++at;
            }
        }
        ::close(fd);
    }
    return ends;
}

std::vector<std::string> ReadAndSplit(const std::string& path)
{
    const int fd = OpenForReading(path);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        Fail("fstat", path);
    std::string bytes(size_t(st.st_size), '\0');
    size_t have = 0;
    // Reads no further than the size fstat gave. If the file turns out shorter, the resize below
    // cuts off the unused zero bytes.
    while (have < bytes.size()) {
        const size_t got = ReadSome(fd, bytes.data() + have, bytes.size() - have, path);
        if (got == 0)
            break;
        have += got;
    }
    ::close(fd);
    bytes.resize(have);

    std::vector<std::string> lines;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        const char* cr = static_cast<const char*>(std::memchr(at, '\r', size_t(end - at)));
        // Text after the last CR still makes a line, but a closing CR adds no empty one:
        // "a\r\nb\r\rc" gives "a", "b", "" and "c", while "a\r" gives just "a".
        const char* stop = cr ? cr : end;
        lines.emplace_back(at, size_t(stop - at));
        at = stop;
        if (cr) {
            ++at;
            if (at < end && *at == '\n')
                ++at;
        }
    }
    return lines;
}

void AppendSynced(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail("open", path);
    // A write may take only part of the bytes, so the view drops what was taken and the loop
    // offers the rest.
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail("write", path);
        }
        bytes.remove_prefix(size_t(put));
    }
    if (::fdatasync(fd) != 0)
        Fail("fdatasync", path);
    if (::close(fd) != 0)
        Fail("close", path);
}

void WriteSynced(const std::string& path, std::string_view bytes)
{
    const std::string folder = FolderOf(path);
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // mkostemp replaces the X's in place, so `temp` then holds the real name.
    std::string temp = folder + "/.bench-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        Fail("mkostemp", temp);
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail("write", temp);
        }
        bytes.remove_prefix(size_t(put));
    }
    // Flushed before the rename, so that after a crash `path` does not name a file whose bytes
    // never reached the disk.
    if (::fsync(fd) != 0)
        Fail("fsync", temp);
    if (::close(fd) != 0)
        Fail("close", temp);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        Fail("rename", path);
    // The rename itself is a change to the folder, which needs its own flush to last. Failure here
    // is not reported.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void RenewFile(const std::string& path)
{
    // The bytes of each file renewed, read once: the renewing itself leaves
    // the memory as it found it.
    static std::map<std::string, std::string> known;
    // Later calls write back the bytes of the first read, even if the file has changed since. An
    // empty entry counts as not yet read, so an empty file is read again each time.
    std::string& bytes = known[path];
    if (bytes.empty()) {
        const int fd = OpenForReading(path);
        char buffer[1 << 16];
        while (const size_t got = ReadSome(fd, buffer, sizeof buffer, path))
            bytes.append(buffer, got);
        ::close(fd);
    }
    // Written again in place: the truncation drops the file's pages from the
    // page cache and the bytes go into fresh ones, as for a file never read,
    // while the folder itself is left as it was. A new file renamed over the
    // log would change the folder at every step, which a review meets only
    // for two seconds after a Change: the folder's listing of names would be
    // taken again at each look-up (twice a step), a cost the shortest logs'
    // steps would then carry.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        Fail("open", path);
    // The loop shrinks a view, leaving the stored bytes whole for the next renewal.
    for (std::string_view left = bytes; !left.empty();) {
        const ssize_t put = ::write(fd, left.data(), left.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail("write", path);
        }
        left.remove_prefix(size_t(put));
    }
    if (::close(fd) != 0)
        Fail("close", path);
}

void SettleWrites(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("open", path);
#if defined(__linux__)
    // syncfs covers the whole file system, so any path on it will do, a folder included. The other
    // branch flushes only what `path` itself names.
    const int done = ::syncfs(fd);
#else
    const int done = ::fsync(fd);
#endif
    ::close(fd);
    if (done != 0)
        Fail("syncfs", path);
}

void RenewFiles(const std::vector<std::string>& paths, const std::string& folder)
{
    for (const std::string& path : paths)
        RenewFile(path);
    // One settling after all the writes serves every file, provided they lie on the same file
    // system as `folder`.
    SettleWrites(folder);
}

void ColdAllocator()
{
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

std::string JoinCrLf(const std::vector<std::string>& lines)
{
    // Adds 2 per line for CR LF, so the reserve fits exactly: "ab" and "c" need 4 + 3 = 7 bytes.
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& line : lines) {
        bytes.append(line);
        bytes.append("\r\n");
    }
    return bytes;
}

} // namespace bench
