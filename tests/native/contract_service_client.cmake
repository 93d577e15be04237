# The service-manager client contract table against the simulation (the same table runs under Wine).
tv_native_test(contract_service_client_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/service_client_contract.cpp
  contract/service_client_arrange_sim.cpp)
