#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Joins a folder and a file name the way the program's paths are built:
// folder, separator, name. The root "/" gives "//name", which the system accepts.
std::string JoinPath(std::string_view folder, std::string_view name);

// The folder part of a path joined that way: up to its last separator; "/"
// for a file in the root, "." for a bare name. On Windows "\\" separates as
// well, and a drive's root keeps its separator ("C:\\").
std::string FolderOf(std::string_view path);
// The last part of a path: the file's bare name.
std::string_view NameOf(std::string_view path);

// Throws "Invalid filename" for a path that holds a NUL byte, which the
// system would otherwise cut short there.
void CheckPathText(std::string_view path);

// Finds a path as Windows does, ignoring ASCII letter case in each part:
// where a part does not exist as written, a name in that folder equal to it
// but for letter case is used (the first in byte order among several).
// Parts that cannot be found at all are kept as written. On Windows the
// system itself ignores letter case: the path is kept as written.
std::string ResolvePath(std::string_view path);

// The path as found on disk when it names an existing entry that is not a
// folder; nothing otherwise. Of the names equal to the last part ignoring
// letter case (as written first, then the others in byte order), an ordinary
// file, or a link to one in the same folder or below, is taken before any
// other entry: a folder or a device of such a name hides no log.
std::optional<std::string> FindFile(std::string_view path);

// True when the path, looked up ignoring letter case, names an existing
// entry that is not a folder.
inline bool FileExists(std::string_view path) { return FindFile(path).has_value(); }

// Deletes a file (a link itself, not what it leads to), reached from folder
// `within` (empty: the path's own folder) as the rewrite reaches it; a
// read-only file, and a way out of `within`, give "File access denied".
void EraseFile(std::string_view path, std::string_view within = {});

// The ordinary files of a folder as a file list shows them: no folders, no
// hidden files (names beginning with "."; on Windows also those with the
// hidden or system attribute), bare names as the system gives
// them, ordered ignoring ASCII letter case. Raises the I/O error of a folder
// that cannot be read.
std::vector<std::string> ListFiles(std::string_view folder);

// False when the folder's file system takes two names that differ only in
// ASCII letter case for one name (Windows; a FAT or exFAT medium, a
// case-folding folder elsewhere); true when it tells them apart, and when it
// cannot be told (no entry with a letter, a folder that cannot be read).
bool FolderTellsCaseApart(std::string_view folder);

// Orders names ignoring ASCII letter case; byte order breaks ties.
bool LessIgnoringAsciiCase(std::string_view a, std::string_view b);

// The names of one folder, listed once for many lookups ignoring letter
// case: FindFile and ResolvePath of `folder` joined with `name` give what
// the plain functions give, without a scan of the folder per name that is
// not there as written. The folder's stamp is looked at on every lookup
// that needs the listing, and the listing is taken again once it changed
// (a log added, renamed or removed since); a listing taken while the folder
// was still changing is not kept. A folder or a name the listing does not
// cover (a name with a separator, a folder not there as written) goes to
// the plain functions.
class FolderNames {
public:
    std::optional<std::string> FindFile(std::string_view folder, std::string_view name);
    std::string ResolvePath(std::string_view folder, std::string_view name);
    // True when `name` is in `folder` in no letter case at all, by a listing
    // as current as a lookup's, and the system says so of the name as
    // written ("not there", not "too long"); false when that cannot be told.
    bool Absent(std::string_view folder, std::string_view name);
    // Drops the listing: the next lookup lists the folder again.
    void Forget();

    // Times the folder has been listed (for tests and benchmarks).
    long long Listings() const { return listings_; }

private:
    struct Stamp {
        long long device = 0, inode = 0, modifiedNs = 0, changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    // The entries equal to `name` ignoring ASCII case, in byte order; false
    // when the listing cannot answer for `folder`.
    bool Candidates(std::string_view folder, std::string_view name, std::vector<std::string>& out);

    std::string folder_;
    Stamp stamp_;
    bool listed_ = false;
    long long listings_ = 0;
    // (name lower-cased, name as listed), sorted.
    std::vector<std::pair<std::string, std::string>> entries_;
};

// ASCII-only case mapping; every other byte is kept.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace platform
