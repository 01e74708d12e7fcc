/*
 * Keeps fuzz runs on throwaway files and turns a broken expectation into a crash. The first call
 * to ScratchFolder makes one uniquely named directory that later calls share; a target resets a
 * subfolder of it for each input. File helpers report failure through their result, while Require
 * and a failed folder creation abort.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz_support {

namespace {

std::string MakeScratchFolder()
{
    std::string base = "/dev/shm";
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(base.c_str(), W_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    // mkdtemp replaces the six X's in place, so it needs the string's writable buffer.
    std::string templ = base + "/quellnor-fuzz-XXXXXX";
    if (!::mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return templ;
}

} // namespace

const std::string& ScratchFolder()
{
    // Never destroyed, so that the exit handler still finds it.
    static const std::string* folder = [] {
        const std::string* made = new std::string(MakeScratchFolder());
        // Runs on normal exit only: abort skips exit handlers, so a failed Require leaves the
        // folder behind.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return made;
    }();
    return *folder;
}

void ResetFolder(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
}

bool WriteFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may take fewer bytes than asked, so the rest is offered again until all are out or a
    // call makes no progress.
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            break;
        done += size_t(put);
    }
    ::close(fd);
    return done == bytes.size();
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(got));
    ::close(fd);
    // Zero means end of file; after a read error got is -1, and bytes keeps what came before it.
    return got == 0;
}

std::vector<std::string> SplitLines(std::string_view bytes)
{
    // The text ends at the first Ctrl-Z; nothing after it exists.
    const size_t end = std::min(bytes.find('\x1A'), bytes.size());
    const std::string_view text = bytes.substr(0, end);
    std::vector<std::string> lines;
    size_t pos = 0;
    // The body runs before the test, so empty text gives one empty line, yet a final line end adds
    // none: "a\r\nb\r" gives "a" and "b". A lone LF stays inside its line.
    do {
        const size_t cr = std::min(text.find('\r', pos), text.size());
        lines.emplace_back(text.substr(pos, cr - pos));
        pos = cr;
        if (pos < text.size()) {
            ++pos;
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
        }
    } while (pos < text.size());
    return lines;
}


void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz_support
