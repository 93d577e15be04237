# The service host's logic against the simulated service manager, registry and processes.
tv_native_test(service_tests
  progress_trace_test.cpp
  service_run_test.cpp
  service_status_test.cpp
  service_long_path_test.cpp
  service_concurrency_test.cpp
  service_close_resend_test.cpp)
target_link_libraries(service_tests PRIVATE service_logic)
