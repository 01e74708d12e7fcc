# The folder window: its drives, views and handlers.
quellnor_window_test(folder_window_test folder_window_test.cpp)
quellnor_window_test(folder_drives_test folder_drives_test.cpp)
