#pragma once

#include <string>
#include <vector>

// The review an operator does on examples/, as examples/review.txt gives
// it: one TAB-separated row per NIL record, in walk order.
namespace testing_support {

struct ReviewStep {
    int number = 0;
    std::string log; // the log that holds the record
    int line = 0;    // the record's line, from 1
    std::string correspondent;
    int highlight = 0; // the line the program lands on
    int select = 0;    // the line to select, 0 when there is no match
    std::string code;
    std::string missed;  // the missed list the Change corrects
    std::string removes; // the entry it loses
    std::string after;   // "kept" or "deleted"
    std::string record;
};

// Reads review.txt; "#" lines are comments. Throws std::runtime_error for a
// row that is not 11 fields.
std::vector<ReviewStep> ReadReviewPlan(const std::string& path);

} // namespace testing_support
