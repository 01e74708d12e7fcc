#pragma once

#include "tools/cabrillo_log.h"

#include <string>
#include <utility>
#include <vector>

// The sample contest shipped in examples/: eight annotated logs of the
// fictional Q-LAND CUP, their missed lists, the contest rules and the review
// an operator would make of it. Built by hand-picked stories (which contact
// was busted, by whom, at what minute) over a seeded random background, so
// the same bytes come out every time.
namespace contest {

// One NIL record of the sample, in walk order, and what the operator does.
struct ReviewStep {
    std::string log;           // file holding the record
    size_t line = 0;           // 1-based line of the record
    std::string record;        // the record's text
    std::string correspondent; // file name of the correspondent's log
    size_t highlight = 0;      // 1-based line the program selects on arrival
    size_t select = 0;         // 1-based line of the match to select; 0: none, just Next NIL_
    std::string code;          // code to choose for the match; "none" without a match
    std::string missedList;    // "missed/x.err" the Change edits; empty without a match
    std::string removes;       // the entry it removes (the correspondent, file-name form)
    bool deletesList = false;  // the list is empty afterwards and deleted
    std::string story;         // one sentence for the README
};

struct SampleContest {
    std::vector<LogFile> logs; // in walk order
    std::vector<std::pair<std::string, std::vector<std::string>>> missedLists; // by name
    std::vector<ReviewStep> review;
};

SampleContest BuildSampleContest();

// review.txt: the review as a table, for tests that replay it.
std::string ReviewFileText(const SampleContest& sample);
// README.md of the folder.
std::string ReadmeText(const SampleContest& sample);
// rules.txt: the fictional contest's rules (not a log).
std::vector<std::string> RulesLines();

// Writes the whole folder: logs, missed/, rules.txt, review.txt, README.md.
// Returns the names written, relative to the folder.
std::vector<std::string> WriteSampleContest(const std::string& folder);

} // namespace contest
