# The folder window: its drives, views and handlers.
quellnor_window_test(folder_window_test folder_window_test.cpp)
# Built for Windows, the cases of what Windows does not have (a mount table,
# names of any bytes, names that differ only in case) skip themselves,
# saying why.

# The whole program through both windows over a copy of examples/.
quellnor_window_test(review_end_to_end_test review_end_to_end_test.cpp)
target_compile_definitions(review_end_to_end_test PRIVATE
  QUELLNOR_EXAMPLES="${CMAKE_CURRENT_LIST_DIR}/../../examples")

foreach(test review_end_to_end_test folder_window_test)
  quellnor_window_test_under_xvfb(${test})
endforeach()
