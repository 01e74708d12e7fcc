#include "platform/rewrite_writer.h"

#include <algorithm>

namespace platform {

namespace fault {
namespace {
RewriteFault g_fault;
}
void InjectRewriteFault(const RewriteFault& fault) { g_fault = fault; }
void ClearRewriteFault() { g_fault = RewriteFault{}; }
const RewriteFault& Current() { return g_fault; }
} // namespace fault

namespace {
constexpr size_t kWriteChunk = 1024 * 1024;
}

LineWriter::LineWriter(Sink sink, std::string_view path) : sink_(std::move(sink)), path_(path)
{
    buffer_.reserve(kWriteChunk);
}

void LineWriter::Put(std::string_view line)
{
    if (buffer_.size() + line.size() + 2 > kWriteChunk)
        Flush();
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
