# The window station's contract table against the simulated desktop.
tv_native_test(contract_window_station_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/window_station_contract.cpp
  contract/window_station_arrange_sim.cpp)
