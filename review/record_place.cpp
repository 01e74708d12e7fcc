/*
 * Finds a record's ordinal by binary search in a cached list of NIL line numbers, which is rebuilt
 * when the path or the number of lines differs.
 */
#include "review/record_place.h"

#include "review/log_line.h"

#include <algorithm>

namespace review {

RecordPlace RecordPlaces::Of(const std::string& path, const std::vector<std::string>& lines, size_t line)
{
    if (path != path_ || size_ != lines.size()) {
        path_ = path;
        size_ = lines.size();
        nilLines_.clear();
        for (size_t i = 0; i < lines.size(); ++i)
            if (IsNilRecord(lines[i]))
                nilLines_.push_back(i + 1);
    }
    RecordPlace place;
    place.total = nilLines_.size();
    const auto at = std::lower_bound(nilLines_.begin(), nilLines_.end(), line);
    if (at != nilLines_.end() && *at == line)
        place.ordinal = size_t(at - nilLines_.begin()) + 1;
    return place;
}

} // namespace review
