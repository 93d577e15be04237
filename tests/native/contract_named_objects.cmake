# The named-objects contract table against the simulation (the same table runs under Wine).
tv_native_test(contract_named_objects_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/named_objects_contract.cpp
  contract/named_objects_arrange_sim.cpp)
