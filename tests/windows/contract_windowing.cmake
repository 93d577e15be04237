# The windowing contract table against the real calls, on the rig's display.
tv_windows_test(contract_windowing_e2e TEST_PREFIX contract.
  ${CMAKE_SOURCE_DIR}/tests/contract/windowing_contract.cpp
  ${CMAKE_SOURCE_DIR}/tests/contract/contract_dialog.rc
  contract/windowing_arrange_real.cpp)
target_link_libraries(contract_windowing_e2e PRIVATE platform)
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/contract/contract_dialog.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/Updater/res/updater.ico;${CMAKE_SOURCE_DIR}/tests/contract/contract_dialog.h")
