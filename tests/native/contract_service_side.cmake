# The service-side contract table against the simulated dispatcher, with the seam's
# test service (the same table runs under Wine).
tv_native_test(contract_service_side_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/service_side_contract.cpp
  ${CMAKE_SOURCE_DIR}/tests/contract/test_service.cpp
  contract/service_side_arrange_sim.cpp)
