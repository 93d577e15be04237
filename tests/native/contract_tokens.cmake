# The tokens contract table against the simulation (the same table runs under Wine).
tv_native_test(contract_tokens_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/tokens_contract.cpp
  contract/tokens_arrange_sim.cpp)
