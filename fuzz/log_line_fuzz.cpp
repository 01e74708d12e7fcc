// The log-line rules on arbitrary lines. None may fail; what they give must
// come from the line itself; the file names made from a call can never name
// anything but a file in the log folder or its missed subfolder; and the
// positioning picks the entry its rule asks for. Every quicker form of a
// rule gives what the plain steps give: the field walk and the extraction
// what dropping and taking fields gives, the leading-field reader what the
// walk gives, at the same place in the line.

#include "fuzz_support.h"
#include "review/leading_fields.h"
#include "review/log_line.h"
#include "review/positioning.h"
#include "review/review.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz_support::Require;

bool HasUpperAscii(std::string_view text)
{
    for (char c : text)
        if (c >= 'A' && c <= 'Z')
            return true;
    return false;
}

bool Trimmed(std::string_view text)
{
    return text.empty() || (static_cast<unsigned char>(text.front()) > 0x20 &&
                            static_cast<unsigned char>(text.back()) > 0x20);
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

void CheckLine(std::string_view line)
{
    using namespace review;

    const std::string call = ExtractWorkedCall(line);
    Require(!HasUpperAscii(call), "worked call is lower case");
    Require(Trimmed(call) && !Contains(call, " "), "worked call is one trimmed field");
    Require(Contains(LowerCase(line), call), "worked call comes from the line");

    const std::string_view day = ExtractQsoDay(line);
    const std::string_view time = ExtractQsoTime(line);
    Require(day.size() <= 2 && Contains(line, day), "day is at most two characters of the line");
    Require(Trimmed(time) && !Contains(time, " ") && Contains(line, time), "time is one field of the line");

    const std::string name = CallToFileName(call);
    Require(name.size() == call.size(), "file-name form keeps the length");
    Require(!Contains(name, "/") && !Contains(name, "\\"), "file-name form has no separator");

    // The names made from a call stay single names in the folder.
    const std::string folder = "/contest";
    const std::string missed = MissedListPath(folder, call);
    Require(missed == folder + "/missed/" + name + ".err", "missed list lies in the missed subfolder");

    Require(IsNilRecord(line) == Contains(UpperCase(line), " NIL_"), "NIL test on the upper-cased line");
    const size_t marker = MarkerPosition(line);
    Require(marker == (Contains(line, "### ") ? line.find("### ") + 1 : 0), "marker at the first \"### \"");
    Require(IsQsoLine(line) == (line.substr(0, 4) == "QSO:"), "QSO test on the first four characters");

    const std::string_view trimmed = Trim(line);
    Require(Trimmed(trimmed) && Contains(line, trimmed), "trim removes only the ends");
}

// The plain steps: the line less 8 characters, fields dropped and taken.
void CheckWalk(std::string_view line, review::LeadingFieldReader& reader)
{
    using namespace review;

    std::string_view rest = RemoveFirst(line, 8);
    std::string_view fields[10];
    std::string_view rests[10];
    for (int i = 0; i < 10; ++i) {
        rest = DropField(rest);
        rests[i] = rest;
        fields[i] = TakeField(rest);
    }
    FieldWalk walk(line);
    for (int i = 0; i < 10; ++i) {
        Require(walk.Rest() == rests[i] && walk.Rest().data() == rests[i].data(), "walk's rest is the dropped text");
        const std::string_view field = walk.Next();
        Require(field == fields[i] && (field.empty() || field.data() == fields[i].data()),
                "walk gives the taken field");
    }
    Require(ExtractWorkedCall(line) == LowerCase(fields[6]), "worked call: seven drops, then a take");
    Require(ExtractQsoDay(line) == Copy(rests[1], 9, 2), "day: two drops, two characters from the 9th");
    Require(ExtractQsoTime(line) == fields[2], "time: three drops, then a take");

    const LeadingFields lead = reader.Read(line);
    if (lead.known) {
        const std::string_view got[3] = {lead.mode, lead.date, lead.time};
        for (int i = 0; i < 3; ++i)
            Require(got[i] == fields[i] && (got[i].empty() || got[i].data() == fields[i].data()),
                    "leading fields are the walk's");
    }
}

// The first entry k whose next entry is a QSO line, of the record's day and
// strictly later; else the second-to-last entry.
void CheckPositioning(const std::vector<std::string>& lines, std::string_view day, std::string_view time)
{
    const int count = int(lines.size());
    const int k = review::FirstQsoAfter(lines, day, time);
    if (count <= 1) {
        Require(k == count - 1, "a log of one line selects that line");
        return;
    }
    Require(k >= 0 && k <= count - 2, "selection within the entries compared");
    auto meets = [&](int i) {
        return review::IsQsoLine(lines[size_t(i) + 1]) && time < review::ExtractQsoTime(lines[size_t(i)]) &&
               day == review::ExtractQsoDay(lines[size_t(i)]);
    };
    for (int i = 0; i < k; ++i)
        Require(!meets(i), "no earlier entry meets the test");
    Require(meets(k) || k == count - 2, "the selected entry meets the test, or none does");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The first line is the record; the input's lines, split at LF, are the
    // correspondent log.
    std::vector<std::string> lines;
    size_t pos = 0;
    for (;;) {
        const size_t lf = input.find('\n', pos);
        lines.emplace_back(input.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos));
        if (lf == std::string_view::npos)
            break;
        pos = lf + 1;
    }
    // One reader over the lines in turn, as a pass over a log uses it.
    review::LeadingFieldReader reader;
    for (const std::string& line : lines) {
        CheckLine(line);
        CheckWalk(line, reader);
    }
    CheckLine(input);
    CheckWalk(input, reader);

    const std::string record = review::UpperCase(lines.front());
    CheckPositioning({lines.begin() + 1, lines.end()}, review::ExtractQsoDay(record), review::ExtractQsoTime(record));
    return 0;
}
