# The main window: its form, handlers, boxes and surfaces.
quellnor_window_test(main_window_test main_window_test.cpp)
quellnor_window_test(main_window_surfaces_test main_window_surfaces_test.cpp)
target_link_libraries(main_window_surfaces_test PRIVATE GTest::gtest)
# Likely matches in the log list, the review keys and undo of Change.
quellnor_window_test(main_window_review_keys_test main_window_review_keys_test.cpp)

foreach(test main_window_test main_window_surfaces_test main_window_review_keys_test)
  quellnor_window_test_under_xvfb(${test})
endforeach()

# Change on a log that another program holds locked.
quellnor_window_test(lock_wait_window_test lock_wait_window_test.cpp)
quellnor_window_test_under_xvfb(lock_wait_window_test)
