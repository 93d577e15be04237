# The updater against the simulated Windows.
tv_native_test(updater_tests
  updater_framework_test.cpp
  updater_shell_test.cpp
  updater_preflight_test.cpp
  updater_stop_test.cpp
  updater_mirror_test.cpp
  updater_sequence_test.cpp
  updater_restart_rights_test.cpp
  updater_icon_test.cpp
  sim_files_test.cpp
  updater_installation_folder_test.cpp
  updater_layout_test.cpp
  updater_responsive_test.cpp
  updater_progress_test.cpp
  update_log_test.cpp
  updater_single_update_test.cpp
  updater_privileged_guard_test.cpp)
target_link_libraries(updater_tests PRIVATE updater_logic)
target_include_directories(updater_tests PRIVATE ${TV_VERSION_INFO_DIR})
target_compile_definitions(updater_tests PRIVATE TV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
