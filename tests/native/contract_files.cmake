# The file system's contract table against the simulated file system.
tv_native_test(contract_files_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/files_contract.cpp
  contract/files_arrange_sim.cpp)
