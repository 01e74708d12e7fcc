/*
 * Defines the help text as one constant in static storage, so it can be read for as long as the
 * program runs without loading a file or resource.
 */
#include "windows/main/info_text.h"

#include "quellnor_version.h"

namespace windows {

// The header's extern declaration gives this const external linkage. The compiler joins the pieces
// into one literal, so a line ends only at \n, and both version macros must expand to string
// literals. The escapes keep the question marks and the quote after them from forming a trigraph.
const std::string_view kInfoText =
    "Program is designed to manually finding records with 'NIL_' description, compare this record with "
    "correspondent log and manually change '\?\?\?\?' description in correspondent log (if similar record was found)\n"
    "Using of program is very easy:\n"
    "\n"
    "1. Click on SELECT button and select directory with logs in Cabrillo format. First Pairlock program must be "
    "used (only STEP1 - Check, NOT STEP2 - Analyze !)\n"
    "2. Program automatically searches first record with 'NIL_' description, puts this record in top line and "
    "opens correspondent log highlighting the first QSO after time from the top line.\n"
    "3. You must manually search similar QSO, that may be is with correspondent from top line.\n"
    "4. If you find erroneous QSO, highlight it, select proper description from drop-down list (CALL is default) "
    "and press CHANGE. Program automatically corrects proper .err file in MISSED directory.\n"
    "5. Press NEXT NIL_ button to search next NIL_ record in logs (press this button, if you didn't find erroneous "
    "QSO in previous step).\n"
    "6. And next up to the end.\n"
    "\n"
    "Version " QUELLNOR_VERSION ", " QUELLNOR_RELEASE_MONTH_YEAR ". 73 de the Quellnor team\n"
    "Contact: quellnor@example.org, https://quellnor.example.org";

} // namespace windows
