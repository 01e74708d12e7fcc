#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

    // Writes `bytes` to the file `name` (folders on the way are made).
    std::string Write(std::string_view name, std::string_view bytes) const;
    std::string MakeFolder(std::string_view name) const;

private:
    std::string path_;
};

// The whole content of a file, as bytes; throws when it cannot be read.
std::string ReadBytes(const std::string& path);
bool PathExists(const std::string& path);
// Names of the entries of a folder, sorted, "." and ".." left out.
std::vector<std::string> ListFolder(const std::string& path);
// A path of the program (8-bit text; on Windows in code page 1250, as the
// platform layer takes it) for the standard library's file calls, and back.
std::filesystem::path FsPath(const std::string& path);
std::string FromFsPath(const std::filesystem::path& path);

// Makes `link` a symbolic link to the file `target`; false where the system
// made none: on Windows making one needs a privilege or developer mode, and
// Wine answers that it made one without making it.
bool MakeFileLink(const std::string& target, const std::string& link);

// The descriptors this process has open (on Windows its handles).
size_t OpenDescriptors();

// Lines joined, each followed by CR LF: what a rewritten file holds.
std::string CrLf(const std::vector<std::string>& lines);

} // namespace testing_support
