# The windowing contract table against the simulated desktop, whose module is given
# the dialog and icon of the same resource script the real test program links in.
set(_contract_rc_header ${CMAKE_CURRENT_BINARY_DIR}/generated/contract_dialog_rc.h)
tv_rc_dialog_header(${CMAKE_SOURCE_DIR}/tests/contract/contract_dialog.rc ${CMAKE_SOURCE_DIR}/tests/contract/contract_dialog.h
                    IDD_CONTRACT_DIALOG contract_dialog_rc ${_contract_rc_header})
tv_native_test(contract_windowing_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/windowing_contract.cpp
  contract/windowing_arrange_sim.cpp
  ${_contract_rc_header})
target_include_directories(contract_windowing_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
