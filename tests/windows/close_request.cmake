# The close-request sender against the stand-in main application.
tv_windows_test(close_request_e2e close_request_e2e_test.cpp)
target_link_libraries(close_request_e2e PRIVATE shared_logic)
