/*
 * Turns lines or bytes into the content of a rewritten file, passed to RewriteFile as a callback
 * that fills a LineWriter. The writer gathers lines in a buffer, passes them to its sink, and
 * hashes and counts what the sink took. A Flush must follow the last line, since the rest of the
 * buffer goes out no other way. The names of temporary files are made and recognised here too, and
 * both sides must agree on their form.
 */
#include "platform/rewrite_writer.h"

#include "platform/file_system.h"
#include "platform/user_and_time.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace platform {

namespace fault {
namespace {
// Stays set from one rewrite to the next until it is cleared.
RewriteFault g_fault;
}
void InjectRewriteFault(const RewriteFault& fault) { g_fault = fault; }
void ClearRewriteFault() { g_fault = RewriteFault{}; }
const RewriteFault& Current() { return g_fault; }
} // namespace fault

namespace {
constexpr size_t kWriteChunk = 1024 * 1024;
constexpr size_t kTemporaryDigits = 16;
} // namespace

bool IsTemporaryName(std::string_view name)
{
    // The length must be 18 + 16 + 4 = 38. Testing it first keeps prefix and suffix from
    // overlapping and the digits below in range.
    if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits + kTemporarySuffix.size() ||
        !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return false;
    const std::string_view digits = name.substr(kTemporaryPrefix.size(), kTemporaryDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string NewTemporaryName()
{
    // The process number fills the upper half of the seed, so two running programs that draw the
    // same device value still start differently.
    static std::mt19937_64 random(std::random_device{}() ^ (std::uint64_t(ProcessId()) << 32));
    char digits[kTemporaryDigits + 1];
    // Zeros pad the number to 16 digits, the one count IsTemporaryName accepts.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(kTemporaryPrefix) + digits + std::string(kTemporarySuffix);
}

IoError NoNewFileError(std::string_view target)
{
    return IoError::WithText(kAccessDenied,
                             "cannot write " + std::string(NameOf(target)) + ": no new file can be made in its folder");
}

LineWriter::LineWriter(Sink sink, std::string_view path) : sink_(std::move(sink)), path_(path)
{
    buffer_.reserve(kWriteChunk);
}

void LineWriter::Put(std::string_view line)
{
    if (buffer_.size() + line.size() + 2 > kWriteChunk)
        Flush();
    // Such a line has also met the condition above, so the buffer is empty and the line can go out
    // directly without overtaking earlier ones.
    if (line.size() + 2 > kWriteChunk) {
        WriteAll(line.data(), line.size());
        buffer_.append("\r\n");
        return;
    }
    buffer_.append(line);
    buffer_.append("\r\n");
}

void LineWriter::PutBytes(std::string_view bytes)
{
    // Lines still in the buffer come before these bytes in the file.
    Flush();
    WriteAll(bytes.data(), bytes.size());
}

void LineWriter::Flush()
{
    WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void LineWriter::WriteAll(const char* data, size_t size)
{
    const auto& f = fault::Current();
    while (size > 0) {
        size_t chunk = size;
        if (f.step == fault::Step::Write) {
            if (written_ >= f.afterBytes)
                throw SystemError(f.error, path_);
            // With afterBytes 10 and 6 bytes written, a piece of 20 is cut to 4, and the next pass
            // throws.
            chunk = std::min(chunk, f.afterBytes - written_);
        }
        const size_t put = sink_(data, chunk);
        hash_.Add(std::string_view(data, put));
        data += put;
        size -= put;
        written_ += put;
    }
}

FileFingerprint RewriteTextFile(std::string_view path, size_t count, const LineAt& lineAt, std::string_view within)
{
    return RewriteFile(path, within, [count, &lineAt](LineWriter& writer) {
        for (size_t i = 0; i < count; ++i)
            writer.Put(lineAt(i));
    });
}

FileFingerprint RewriteTextFile(std::string_view path, size_t count, const LineAt& lineAt, std::string_view tail,
                                std::string_view within)
{
    return RewriteFile(path, within, [count, &lineAt, tail](LineWriter& writer) {
        for (size_t i = 0; i < count; ++i)
            writer.Put(lineAt(i));
        if (!tail.empty())
            writer.PutBytes(tail);
    });
}

FileFingerprint RewriteFileBytes(std::string_view path, std::string_view bytes, std::string_view within)
{
    return RewriteFile(path, within, [bytes](LineWriter& writer) { writer.PutBytes(bytes); });
}

FileFingerprint RewriteTextFile(std::string_view path, const std::vector<std::string>& lines, std::string_view within)
{
    return RewriteTextFile(
        path, lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); }, within);
}

} // namespace platform
