# The service-manager client contract table against Wine's service manager, with the
# seam's test service (the same table runs in the simulation).
tv_windows_test(contract_service_client_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/service_client_contract.cpp
  contract/service_client_arrange_real.cpp)
target_link_libraries(contract_service_client_e2e PRIVATE platform)
add_dependencies(contract_service_client_e2e seam_test_service)
