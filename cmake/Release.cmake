# The release's number and date in the forms their readers want: the Info
# text's "December 2026", the Debian changelog's RFC 2822 date, and a header
# for the program's code.
#
# In: PROJECT_VERSION and QUELLNOR_RELEASE_DATE (YYYY-MM-DD).
# Out: QUELLNOR_RELEASE_MONTH_YEAR, QUELLNOR_RELEASE_RFC2822 and the
# interface library quellnor_version, whose header quellnor_version.h
# defines QUELLNOR_VERSION and QUELLNOR_RELEASE_MONTH_YEAR as string literals.

if(NOT QUELLNOR_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "QUELLNOR_RELEASE_DATE must read YYYY-MM-DD, not '${QUELLNOR_RELEASE_DATE}'")
endif()
set(_day_text ${CMAKE_MATCH_3})
math(EXPR _year "${CMAKE_MATCH_1}")
math(EXPR _month "${CMAKE_MATCH_2}")
math(EXPR _day "${CMAKE_MATCH_3}")
if(_month LESS 1 OR _month GREATER 12 OR _day LESS 1 OR _day GREATER 31)
  message(FATAL_ERROR "QUELLNOR_RELEASE_DATE '${QUELLNOR_RELEASE_DATE}' is no date")
endif()

set(_month_names January February March April May June July August September October November December)
math(EXPR _index "${_month} - 1")
list(GET _month_names ${_index} _month_name)
string(SUBSTRING "${_month_name}" 0 3 _month_short)
set(QUELLNOR_RELEASE_MONTH_YEAR "${_month_name} ${_year}")

# Day of the week by Zeller's congruence (0 is Saturday); January and
# February count as months 13 and 14 of the year before.
set(_m ${_month})
set(_y ${_year})
if(_m LESS 3)
  math(EXPR _m "${_m} + 12")
  math(EXPR _y "${_y} - 1")
endif()
math(EXPR _weekday "(${_day} + (13 * (${_m} + 1)) / 5 + ${_y} % 100 + (${_y} % 100) / 4 + (${_y} / 100) / 4 + 5 * (${_y} / 100)) % 7")
set(_weekday_names Sat Sun Mon Tue Wed Thu Fri)
list(GET _weekday_names ${_weekday} _weekday_name)
set(QUELLNOR_RELEASE_RFC2822 "${_weekday_name}, ${_day_text} ${_month_short} ${_year} 00:00:00 +0000")

configure_file(${CMAKE_CURRENT_LIST_DIR}/quellnor_version.h.in ${CMAKE_BINARY_DIR}/generated/quellnor_version.h @ONLY)
add_library(quellnor_version INTERFACE)
target_include_directories(quellnor_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
