# The registry's contract table against the simulated registry.
tv_native_test(contract_registry_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/registry_contract.cpp
  contract/registry_arrange_sim.cpp)
