# The window station's contract table against the real calls.
tv_windows_test(contract_window_station_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/window_station_contract.cpp
  contract/window_station_arrange_real.cpp)
target_link_libraries(contract_window_station_e2e PRIVATE platform)
