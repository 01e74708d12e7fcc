/*
 * Gives a test a folder of its own on disk, with helpers to write, read, list and link files.
 * Paths are held as 8-bit strings and pass through FsPath just before a file call and through
 * FromFsPath on the way back. Setting up, writing and reading throw on failure, while listing and
 * cleaning up pass over errors quietly.
 */
#include "temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace testing_support {

namespace fs = std::filesystem;

#if defined(_WIN32)
fs::path FsPath(const std::string& path)
{
    // One wide unit per byte is room enough, as code page 1250 has single-byte characters. The
    // text is then cut to the returned count, which is 0 for an empty path or a failure.
    std::wstring wide(path.size(), L'\0');
    const int n = ::MultiByteToWideChar(1250, 0, path.data(), int(path.size()), wide.data(), int(wide.size()));
    wide.resize(size_t(n > 0 ? n : 0));
    return fs::path(wide);
}

std::string FromFsPath(const fs::path& path)
{
    const std::wstring& wide = path.native();
    // Characters that the code page lacks become "?", so such a name does not convert back to the
    // same path.
    std::string text(wide.size() * 2, '\0');
    const int n =
        ::WideCharToMultiByte(1250, 0, wide.data(), int(wide.size()), text.data(), int(text.size()), "?", nullptr);
    text.resize(size_t(n > 0 ? n : 0));
    return text;
}
#else
fs::path FsPath(const std::string& path) { return fs::path(path); }
std::string FromFsPath(const fs::path& path) { return path.native(); }
#endif

TempFolder::TempFolder()
{
#if defined(_WIN32)
    std::mt19937_64 random{std::random_device{}()};
    const fs::path base = fs::temp_directory_path();
    // create_directory returns false when the name is already taken, which leads to another try
    // with a new number; other errors throw.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path candidate = base / ("quellnor-test-" + std::to_string(random() % 1000000000));
        if (fs::create_directory(candidate))
            path_ = FromFsPath(candidate);
    }
    if (path_.empty())
        throw std::runtime_error("cannot make a temporary folder");
#else
    const char* base = std::getenv("TMPDIR");
    // mkdtemp writes the chosen letters over the six X's in place, so it needs a buffer of its
    // own. An empty TMPDIR counts as unset.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/quellnor-test-XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
#endif
}

TempFolder::~TempFolder()
{
    // Errors go into `ec`, as an exception must not leave a destructor.
    std::error_code ec;
    // Give write rights back (on Windows: clear the read-only attribute) so
    // that read-only leftovers can go too.
    constexpr auto kOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (auto it = fs::recursive_directory_iterator(FsPath(path_), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Setting permissions follows a link to its target, which may lie outside this folder, so
        // links are passed over. A subfolder gets its rights here before the increment enters it.
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), kOpen, ec);
    }
    fs::remove_all(FsPath(path_), ec);
}

std::string TempFolder::Write(std::string_view name, std::string_view bytes) const
{
    const std::string path = *this / name;
    fs::create_directories(FsPath(path).parent_path());
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    // The flush makes a failed write of buffered bytes show here; the stream's destructor would
    // drop the error.
    if (!out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush())
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string TempFolder::MakeFolder(std::string_view name) const
{
    const std::string path = *this / name;
    fs::create_directories(FsPath(path));
    return path;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::string bytes;
    char buffer[65536];
    // The last read comes up short and fails, yet its bytes count: 70000 bytes arrive as 65536 and
    // then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, size_t(in.gcount()));
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

bool PathExists(const std::string& path)
{
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link exists.
    return fs::exists(fs::symlink_status(FsPath(path), ec));
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, just as an empty folder does.
    for (auto it = fs::directory_iterator(FsPath(path), ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(FromFsPath(it->path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

bool MakeFileLink(const std::string& target, const std::string& link)
{
#if defined(_WIN32)
    // The flag lets a user without the privilege make one in developer mode.
    constexpr DWORD kUnprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (!::CreateSymbolicLinkW(FsPath(link).c_str(), FsPath(target).c_str(), kUnprivileged))
        return false;
    const DWORD attributes = ::GetFileAttributesW(FsPath(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    return ::symlink(target.c_str(), link.c_str()) == 0;
#endif
}

size_t OpenDescriptors()
{
#if defined(_WIN32)
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
#else
    // The listing's own descriptor is counted too, so compare two counts rather than rely on one.
    return ListFolder("/proc/self/fd").size();
#endif
}

std::string CrLf(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace testing_support
