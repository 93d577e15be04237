# The named-objects contract table against the real calls (the same table runs in the simulation).
tv_windows_test(contract_named_objects_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/named_objects_contract.cpp
  contract/named_objects_arrange_real.cpp)
target_link_libraries(contract_named_objects_e2e PRIVATE platform)
