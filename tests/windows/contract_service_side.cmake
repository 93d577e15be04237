# The service-side contract table with the seam's test service under Wine's service
# manager (the same table runs against the simulated dispatcher).
tv_windows_test(contract_service_side_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/service_side_contract.cpp
  contract/service_side_arrange_real.cpp)
target_link_libraries(contract_service_side_e2e PRIVATE platform)
add_dependencies(contract_service_side_e2e seam_test_service)
