/*
 * Builds the text of a Cabrillo log from its header fields and QSOs and writes it out, with
 * helpers that draw calls and derive file names from them. HeaderLines and FormatQso make the
 * lines, LogLines joins them, and WriteLog passes the result to WriteCrLfFile. The writers do not
 * make folders, so MakeFolders has to run first. Failures to create or write are thrown as
 * std::runtime_error.
 */
#include "tools/cabrillo_log.h"

#include "platform/file_system.h"
#include "tools/split_mix64.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace contest {

std::string FileNameOfCall(std::string_view call)
{
    std::string name(call);
    for (char& c : name) {
        c = platform::LowerAscii(c);
        if (c == '/' || c == '\\')
            c = '_';
    }
    return name;
}

std::string MissedEntryOfCall(std::string_view call)
{
    std::string entry = FileNameOfCall(call);
    for (char& c : entry)
        c = platform::UpperAscii(c);
    return entry;
}

std::string MissedListName(std::string_view call)
{
    return "missed/" + FileNameOfCall(call) + ".err";
}

// Nothing here keeps two draws from giving the same call; a caller that needs different calls must
// check for it.
std::string DrawCall(SplitMix64& rng, const CallShape& shape)
{
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string call = "Q";
    if (shape.prefixLetter > 0 && rng.Chance(shape.prefixLetter))
        call += kAlphabet[size_t(rng.Below(kAlphabet.size()))];
    call += char('0' + rng.Below(10));
    // twoLetters applies only to calls that did not get one letter: with oneLetter 0.2 and
    // twoLetters 0.7, the shares are 0.2 for one letter, 0.56 for two and 0.24 for three. The test
    // for > 0 keeps an unused chance from taking a draw and shifting the calls that follow.
    const int letters = shape.oneLetter > 0 && rng.Chance(shape.oneLetter) ? 1 : rng.Chance(shape.twoLetters) ? 2 : 3;
    for (int i = 0; i < letters; ++i)
        call += kAlphabet[size_t(rng.Below(kAlphabet.size()))];
    return call;
}

std::string FormatDate(int year, int month, int day)
{
    char text[16];
    // The remainders bound the width of each number, so the text fits the buffer whatever is
    // passed in.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year % 10000, month % 100, day % 100);
    return text;
}

std::string FormatTime(int minute)
{
    char text[8];
    // Minute 724 gives 12 and 4, written "1204".
    std::snprintf(text, sizeof text, "%02d%02d", (minute / 60) % 100, minute % 60);
    return text;
}

std::string FormatSerial(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}

namespace {

// The separating blank comes on top of the width, so 'Q1AA' at width 13 takes 14 characters. A
// longer field is kept whole and pushes the rest of the line to the right; width 0 gives just the
// blank and the field.
void AppendField(std::string& line, std::string_view field, size_t width)
{
    line += ' ';
    line += field;
    if (field.size() < width)
        line.append(width - field.size(), ' ');
}

// An empty value leaves the line out, so the number of header lines differs between stations and
// must be taken from HeaderLines.
void AppendHeader(std::vector<std::string>& lines, std::string_view tag, std::string_view value)
{
    if (!value.empty())
        lines.push_back(std::string(tag) + ": " + std::string(value));
}

} // namespace

std::string FormatQso(const Qso& qso, int year, int month, const LineStyle& style)
{
    std::string line;
    line.reserve(96);
    char freq[16];
    if (style.frequency == FrequencyLayout::RightAligned)
        std::snprintf(freq, sizeof freq, "QSO: %5d", qso.khz);
    else
        std::snprintf(freq, sizeof freq, "QSO: %d", qso.khz);
    line += freq;
    line += qso.mode == Mode::CW ? " CW " : qso.mode == Mode::RY ? " RY " : " PH ";
    // Only the day comes from the QSO; year and month are the log's. A contest therefore has to
    // stay within one month, as PlaceAt does not roll over to the next.
    line += FormatDate(year, month, qso.day);
    line += ' ';
    line += FormatTime(qso.minute);
    const size_t callWidth = style.alignedColumns ? 13 : 0;
    const size_t rstWidth = style.alignedColumns ? 3 : 0;
    const size_t exchWidth = style.alignedColumns ? 4 : 0;
    AppendField(line, qso.ownCall, callWidth);
    AppendField(line, qso.sentRst, rstWidth);
    AppendField(line, qso.sentExchange, exchWidth);
    AppendField(line, qso.workedCall, callWidth);
    AppendField(line, qso.receivedRst, rstWidth);
    AppendField(line, qso.receivedExchange, exchWidth);
    line += " ###  ";
    line += qso.code;
    return line;
}

std::vector<std::string> HeaderLines(const LogFile& log)
{
    const StationHeader& s = log.station;
    std::vector<std::string> lines;
    lines.push_back("START-OF-LOG: 3.0");
    AppendHeader(lines, "CONTEST", log.contest);
    AppendHeader(lines, "CALLSIGN", s.call);
    AppendHeader(lines, "LOCATION", s.location);
    AppendHeader(lines, "CATEGORY-OPERATOR", s.categoryOperator);
    AppendHeader(lines, "CATEGORY-ASSISTED", s.categoryAssisted);
    AppendHeader(lines, "CATEGORY-BAND", s.categoryBand);
    AppendHeader(lines, "CATEGORY-MODE", s.categoryMode);
    AppendHeader(lines, "CATEGORY-POWER", s.categoryPower);
    AppendHeader(lines, "CATEGORY-STATION", s.categoryStation);
    AppendHeader(lines, "CATEGORY-TRANSMITTER", s.categoryTransmitter);
    // A score of 0 is still written, because its text "0" is not empty.
    AppendHeader(lines, "CLAIMED-SCORE", std::to_string(s.claimedScore));
    AppendHeader(lines, "CLUB", s.club);
    // Without named operators the station's own call stands in, so the line is missing only when
    // both are empty.
    AppendHeader(lines, "OPERATORS", s.operators.empty() ? s.call : s.operators);
    AppendHeader(lines, "NAME", s.name);
    for (const std::string& a : s.address)
        AppendHeader(lines, "ADDRESS", a);
    AppendHeader(lines, "ADDRESS-CITY", s.city);
    AppendHeader(lines, "ADDRESS-POSTALCODE", s.postalCode);
    AppendHeader(lines, "ADDRESS-COUNTRY", s.country);
    AppendHeader(lines, "EMAIL", s.email);
    AppendHeader(lines, "CREATED-BY", s.createdBy);
    for (const std::string& text : s.soapbox)
        AppendHeader(lines, "SOAPBOX", text);
    return lines;
}

std::vector<std::string> LogLines(const LogFile& log)
{
    std::vector<std::string> lines = HeaderLines(log);
    lines.reserve(lines.size() + log.qsos.size() + 1);
    for (const Qso& q : log.qsos)
        lines.push_back(FormatQso(q, log.year, log.month, log.style));
    lines.push_back("END-OF-LOG:");
    return lines;
}

size_t LineOfQso(const LogFile& log, size_t index)
{
    return HeaderLines(log).size() + index + 1;
}

void WriteCrLfFile(const std::string& path, const std::vector<std::string>& lines)
{
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Binary mode keeps Windows from turning the "\n" of each "\r\n" into another CR LF. Closer
    // closes the file when a write throws.
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    std::string buffer;
    buffer.reserve(1 << 20);
    auto flush = [&] {
        if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file.get()) != buffer.size())
            throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
        buffer.clear();
    };
    for (const std::string& line : lines) {
        buffer += line;
        buffer += "\r\n";
        // Checked after a whole line is added, so the buffer may pass 1 MiB by up to one line
        // before it is written.
        if (buffer.size() >= (1 << 20))
            flush();
    }
    flush();
    // fclose writes out what stdio still holds, so its result must be checked for a full disk to
    // show. release() gives up ownership first, or Closer would close the file a second time.
    if (std::fclose(file.release()) != 0)
        throw std::runtime_error("cannot close " + path + ": " + std::strerror(errno));
}

void WriteLog(const std::string& folder, const LogFile& log)
{
    WriteCrLfFile(folder + "/" + log.fileName, LogLines(log));
}

void WriteTextFile(const std::string& path, std::string_view text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
}

// Names that differ only in case come before each other in neither direction, so keeping ties as
// given takes a stable sort.
bool WalkBefore(std::string_view a, std::string_view b)
{
    return platform::LessIgnoringAsciiCase(a, b);
}

// The names already hold "missed/", so that subfolder must exist beforehand. A list without
// entries still gives an empty file.
void WriteMissedLists(const std::string& folder,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& lists)
{
    for (const auto& [name, entries] : lists)
        WriteCrLfFile(folder + "/" + name, entries);
}

void MakeFolders(const std::string& path)
{
    // The error_code overload reports failure without throwing, so callers get the same
    // std::runtime_error as from the writers, with the path in it.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        throw std::runtime_error("cannot make folder " + path + ": " + ec.message());
}

} // namespace contest
