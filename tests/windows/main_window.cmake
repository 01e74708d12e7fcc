# The main window: its form, handlers, boxes and surfaces.
add_library(modal_box_catcher STATIC ${CMAKE_CURRENT_LIST_DIR}/modal_box_catcher.cpp ${CMAKE_CURRENT_LIST_DIR}/modal_box_catcher.h)
set_target_properties(modal_box_catcher PROPERTIES AUTOMOC ON)
target_include_directories(modal_box_catcher PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(modal_box_catcher PUBLIC windows Qt6::Test)

quellnor_window_test(main_window_test main_window_test.cpp)
target_link_libraries(main_window_test PRIVATE modal_box_catcher)
quellnor_window_test(main_window_surfaces_test main_window_surfaces_test.cpp)
# Likely matches in the log list, the review keys and undo of Change.
quellnor_window_test(main_window_review_keys_test main_window_review_keys_test.cpp)
target_link_libraries(main_window_review_keys_test PRIVATE modal_box_catcher)

# Once more under a real X server (Xvfb, Qt's xcb platform): placement,
# focus and modality as a window system does them. Skipped where xvfb-run is
# missing.
foreach(test main_window_test main_window_surfaces_test main_window_review_keys_test)
  add_test(NAME ${test}_xvfb
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_under_xvfb.sh $<TARGET_FILE:${test}>)
  set_tests_properties(${test}_xvfb PROPERTIES
    TIMEOUT ${QUELLNOR_TEST_TIMEOUT}
    SKIP_RETURN_CODE 77
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QUELLNOR_PICTURES=${CMAKE_BINARY_DIR}/pictures/xvfb")
endforeach()
