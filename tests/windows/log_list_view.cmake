# The log list's view of fixed-height rows, on its own.
quellnor_window_test(log_list_view_test log_list_view_test.cpp)
