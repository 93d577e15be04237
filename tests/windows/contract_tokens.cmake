# The tokens contract table against the real calls (the same table runs in the simulation).
tv_windows_test(contract_tokens_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/tokens_contract.cpp
  contract/tokens_arrange_real.cpp)
target_link_libraries(contract_tokens_e2e PRIVATE platform)
