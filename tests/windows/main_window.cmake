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
