# The windowing contract table against the simulated desktop, whose module is given
# the dialog and icon of the same resource script the real test program links in.
set(_contract_rc ${CMAKE_SOURCE_DIR}/tests/contract/contract_dialog.rc)
set(_contract_rc_ids ${CMAKE_SOURCE_DIR}/tests/contract/contract_dialog.h)
set(_contract_rc_header ${CMAKE_CURRENT_BINARY_DIR}/generated/contract_dialog_rc.h)
add_custom_command(
  OUTPUT ${_contract_rc_header}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND rc_dialog_header ${_contract_rc} ${_contract_rc_ids} IDD_CONTRACT_DIALOG contract_dialog_rc ${_contract_rc_header}
  DEPENDS rc_dialog_header ${_contract_rc} ${_contract_rc_ids}
  COMMENT "Reading the contract dialog from contract_dialog.rc")
tv_native_test(contract_windowing_tests
  ${CMAKE_SOURCE_DIR}/tests/contract/windowing_contract.cpp
  contract/windowing_arrange_sim.cpp
  ${_contract_rc_header})
target_include_directories(contract_windowing_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
