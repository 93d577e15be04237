# The end-to-end support itself: its handle owners and its one set of names.
tv_windows_test(test_support_e2e TEST_PREFIX support. owned_handle_test.cpp)
