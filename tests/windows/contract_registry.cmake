# The registry's contract table against the real registry calls.
tv_windows_test(contract_registry_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/registry_contract.cpp
  contract/registry_arrange_real.cpp)
target_link_libraries(contract_registry_e2e PRIVATE platform)
