# The main window: its form, handlers, boxes and surfaces.
add_library(modal_box_catcher STATIC ${CMAKE_CURRENT_LIST_DIR}/modal_box_catcher.cpp ${CMAKE_CURRENT_LIST_DIR}/modal_box_catcher.h)
set_target_properties(modal_box_catcher PROPERTIES AUTOMOC ON)
target_include_directories(modal_box_catcher PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(modal_box_catcher PUBLIC windows Qt6::Test)

quellnor_window_test(main_window_test main_window_test.cpp)
target_link_libraries(main_window_test PRIVATE modal_box_catcher)
quellnor_window_test(main_window_surfaces_test main_window_surfaces_test.cpp)
target_link_libraries(main_window_surfaces_test PRIVATE GTest::gtest)
# Likely matches in the log list, the review keys and undo of Change.
quellnor_window_test(main_window_review_keys_test main_window_review_keys_test.cpp)
target_link_libraries(main_window_review_keys_test PRIVATE modal_box_catcher)

foreach(test main_window_test main_window_surfaces_test main_window_review_keys_test)
  quellnor_window_test_under_xvfb(${test})
endforeach()
