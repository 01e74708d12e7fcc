# The main window: its form, handlers, boxes and surfaces.
quellnor_window_test(main_window_test main_window_test.cpp)
quellnor_window_test(main_window_surfaces_test main_window_surfaces_test.cpp)
target_link_libraries(main_window_surfaces_test PRIVATE GTest::gtest)
# Likely matches in the log list, the review keys and undo of Change.
quellnor_window_test(main_window_review_keys_test main_window_review_keys_test.cpp)

foreach(test main_window_test main_window_surfaces_test main_window_review_keys_test)
  quellnor_window_test_under_xvfb(${test})
endforeach()
# The records window (F2) over the folder and its journal.
quellnor_window_test(records_window_test records_window_test.cpp)
quellnor_window_test_under_xvfb(records_window_test)
# Find by call in the log list (Ctrl+F).
quellnor_window_test(log_list_find_test log_list_find_test.cpp)
quellnor_window_test_under_xvfb(log_list_find_test)
# The record's own log around it (Ctrl+R).
quellnor_window_test(own_log_panel_test own_log_panel_test.cpp)
quellnor_window_test_under_xvfb(own_log_panel_test)
