# The main window: its form, handlers, boxes and surfaces.
quellnor_window_test(main_window_test main_window_test.cpp)
quellnor_window_test(main_window_surfaces_test main_window_surfaces_test.cpp)
target_link_libraries(main_window_surfaces_test PRIVATE GTest::gtest)
# Likely matches in the log list, the review keys and undo of Change.
quellnor_window_test(main_window_review_keys_test main_window_review_keys_test.cpp)

foreach(test main_window_test main_window_surfaces_test main_window_review_keys_test)
  quellnor_window_test_under_xvfb(${test})
endforeach()

# Colours in a light and a dark palette, the status bar and the code box,
# zoom, and the accessible names of both windows.
quellnor_window_test(main_window_colours_test main_window_colours_test.cpp)
quellnor_window_test(main_window_status_test main_window_status_test.cpp)
foreach(test main_window_colours_test main_window_status_test)
  quellnor_window_test_under_xvfb(${test})
endforeach()

# The accessible names of both windows and the main window's zoom, also on a
# screen too small for the window at 100 %: Xvfb's 1280 x 1024 at a scale of 2.
quellnor_window_test(window_zoom_and_names_test window_zoom_and_names_test.cpp)
quellnor_window_test_under_xvfb(window_zoom_and_names_test)
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME window_zoom_and_names_test_xvfb_scale_2
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/run_under_xvfb.sh $<TARGET_FILE:window_zoom_and_names_test>)
  set_tests_properties(window_zoom_and_names_test_xvfb_scale_2 PROPERTIES
    TIMEOUT ${QUELLNOR_TEST_TIMEOUT}
    SKIP_RETURN_CODE 77
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=2;QUELLNOR_PICTURES=${CMAKE_BINARY_DIR}/pictures/xvfb_scale_2;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/xvfb_leaks.supp")
endif()

# Change on a log that another program holds locked.
quellnor_window_test(lock_wait_window_test lock_wait_window_test.cpp)
quellnor_window_test_under_xvfb(lock_wait_window_test)

# The records window (F2) over the folder and its journal.
quellnor_window_test(records_window_test records_window_test.cpp)
quellnor_window_test_under_xvfb(records_window_test)
# Find by call in the log list (Ctrl+F).
quellnor_window_test(log_list_find_test log_list_find_test.cpp)
quellnor_window_test_under_xvfb(log_list_find_test)
# The record's own log around it (Ctrl+R).
quellnor_window_test(own_log_panel_test own_log_panel_test.cpp)
quellnor_window_test_under_xvfb(own_log_panel_test)
