# Reliability: the programs under floods of controls, crashes, bad input and Cancel at every wait.
tv_native_test(service_reliability_tests service_stress_test.cpp)
target_link_libraries(service_reliability_tests PRIVATE service_logic)
tv_native_test(updater_reliability_tests updater_bad_input_test.cpp updater_cancel_test.cpp)
target_link_libraries(updater_reliability_tests PRIVATE updater_logic)
# A month of service time, in simulated seconds.
# About 90 s under ASan and 160 to 230 s under TSan here: a two-core machine needs more
# than the preset allows, and it starts first.
tv_native_test(service_month_tests TIMEOUT 1200 FIRST service_month_test.cpp)
target_link_libraries(service_month_tests PRIVATE service_logic)
# Every platform call of whole runs made to fail in turn, checked by each program's
# invariants; the updater's scenarios take 5 to 20 s each, so they start first too.
tv_native_test(service_sweep_tests service_sweep_test.cpp service_invariants.cpp fault_sweep.cpp)
target_link_libraries(service_sweep_tests PRIVATE service_logic)
tv_native_test(updater_sweep_tests FIRST updater_sweep_test.cpp updater_interrupt_test.cpp update_scenario.cpp updater_invariants.cpp
  fault_sweep.cpp)
target_link_libraries(updater_sweep_tests PRIVATE updater_logic)
