# The processes contract table against the simulation (the same table runs under Wine).
tv_native_test(contract_processes_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/processes_contract.cpp
  contract/processes_arrange_sim.cpp)
