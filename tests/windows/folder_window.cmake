# The folder window: its drives, views and handlers.
quellnor_window_test(folder_window_test folder_window_test.cpp)
target_link_libraries(folder_window_test PRIVATE modal_box_catcher)
quellnor_window_test(folder_drives_test folder_drives_test.cpp)

# The whole program through both windows over a copy of examples/.
quellnor_window_test(review_end_to_end_test review_end_to_end_test.cpp)
target_link_libraries(review_end_to_end_test PRIVATE modal_box_catcher)
target_compile_definitions(review_end_to_end_test PRIVATE
  QUELLNOR_EXAMPLES="${CMAKE_CURRENT_LIST_DIR}/../../examples")

# Once more under a real X server: Xvfb with Qt's xcb platform. Skipped, not
# failed, where xvfb-run is not installed.
foreach(test review_end_to_end_test folder_window_test)
  add_test(NAME ${test}_xvfb
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_under_xvfb.sh $<TARGET_FILE:${test}>)
  set_tests_properties(${test}_xvfb PROPERTIES
    TIMEOUT ${QUELLNOR_TEST_TIMEOUT}
    SKIP_RETURN_CODE 77
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QUELLNOR_PICTURES=${CMAKE_BINARY_DIR}/pictures/xvfb;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/xvfb_leaks.supp")
endforeach()
