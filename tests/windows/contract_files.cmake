# The file system's contract table against the real file calls.
tv_windows_test(contract_files_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/files_contract.cpp
  contract/files_arrange_real.cpp)
target_link_libraries(contract_files_e2e PRIVATE platform)
