// The text-file reader on arbitrary bytes: the lines it gives, read whole
// or line by line with the end test in between, must be the lines of the
// classic rules, and no input may crash it or make it read past a Ctrl-Z.

#include "fuzz_support.h"
#include "platform/io_error.h"
#include "platform/text_file.h"

#include <cstdint>
#include <string>

namespace {

// The reader's buffer size. Inputs whose first byte is odd are moved so
// that they begin a few bytes before the first refill, where a CR LF pair
// or a Ctrl-Z can be split between two reads.
constexpr size_t kReaderBuffer = 256 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzz_support::Require;
    static const std::string path = fuzz_support::ScratchFolder() + "/text.log";

    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 1)) {
        const size_t before = (data[0] >> 1) % 8;
        bytes.insert(0, kReaderBuffer - before, 'x');
    }
    Require(fuzz_support::WriteFile(path, bytes), "write the input");
    const std::vector<std::string> expected = fuzz_support::SplitLines(bytes);

    Require(platform::ReadAllLines(path) == expected, "ReadAllLines gives the lines of the rules");

    // Line by line, testing the end between lines, and reading on past it.
    platform::TextFileReader reader;
    reader.Open(path);
    std::string line;
    for (size_t i = 0; i < expected.size(); ++i) {
        reader.ReadLine(line);
        Require(line == expected[i], "ReadLine gives the next line");
        Require(reader.Eof() == (i + 1 == expected.size()), "Eof only after the last line");
    }
    for (int i = 0; i < 2; ++i) {
        reader.ReadLine(line);
        Require(line.empty() && reader.Eof(), "reading at the end gives the empty text");
    }
    reader.Close();
    bool raised = false;
    try {
        reader.ReadLine(line);
    } catch (const platform::IoError& e) {
        raised = e.code() == platform::kNotOpenForInput;
    }
    Require(raised, "reading a closed file raises I/O error 104");
    return 0;
}
