# The named-objects contract table against the real calls (the same table runs in the simulation).
tv_windows_test(contract_named_objects_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/named_objects_contract.cpp
  contract/named_objects_arrange_real.cpp)
target_link_libraries(contract_named_objects_e2e PRIVATE platform)
# Another process that holds a mutex for the table's rows until it is ended.
add_executable(mutex_holder contract/mutex_holder.cpp)
add_dependencies(contract_named_objects_e2e mutex_holder)
target_compile_options(mutex_holder PRIVATE -municode)
target_link_options(mutex_holder PRIVATE -municode)
target_link_libraries(mutex_holder PRIVATE advapi32)
