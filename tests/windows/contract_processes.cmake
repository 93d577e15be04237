# The processes contract table against the real calls (the same table runs in the simulation).
tv_windows_test(contract_processes_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/processes_contract.cpp
  contract/processes_arrange_real.cpp)
target_link_libraries(contract_processes_e2e PRIVATE platform)
