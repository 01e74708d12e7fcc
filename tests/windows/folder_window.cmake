# The folder window: its drives, views and handlers.
quellnor_window_test(folder_window_test folder_window_test.cpp)
quellnor_window_test_not_on_windows(folder_window_test
  "its cases are POSIX folders (the root /, the mount table, POSIX error codes, names that differ in case), and the Windows cases are still to be written")

# The whole program through both windows over a copy of examples/.
quellnor_window_test(review_end_to_end_test review_end_to_end_test.cpp)
target_compile_definitions(review_end_to_end_test PRIVATE
  QUELLNOR_EXAMPLES="${CMAKE_CURRENT_LIST_DIR}/../../examples")

foreach(test review_end_to_end_test folder_window_test)
  quellnor_window_test_under_xvfb(${test})
endforeach()
