#pragma once

#include <map>
#include <string>
#include <vector>

// Checks shared by the tests of the generated contests: they read the
// folder back with the program's own text-file and field rules.
namespace contest_checks {

// The log files of a folder in the order the walk takes them.
std::vector<std::string> WalkOrder(const std::string& folder);

// Every QSO line of the log must split into the thirteen blank-separated
// fields of an annotated line, and the program's field rules must give its
// worked call, day and time. Adds a gtest failure for each line that does
// not; returns the number of QSO lines.
size_t ExpectQsoLinesParse(const std::string& file, const std::vector<std::string>& lines);

// What the missed lists must hold by the annotations: for every "????" line
// of a log, in walk order, the list of the call it names holds the log's
// station in file-name form, upper case.
std::map<std::string, std::vector<std::string>> MissedListsByAnnotations(const std::string& folder);
// What missed/ holds, read by the program's rules ("missed/x.err" -> entries).
std::map<std::string, std::vector<std::string>> MissedListsOnDisk(const std::string& folder);

// The blank-separated fields of a line.
std::vector<std::string> Fields(const std::string& line);

} // namespace contest_checks
