# The updater end to end: the real updater.exe and TarnVoskService.exe with the
# stand-in main application, watched through the updater's dialog.
add_library(e2e_updater_support STATIC
  updater/dialog_probe.cpp
  updater/window_station.cpp
  updater/x_display.cpp)
target_link_libraries(e2e_updater_support PUBLIC e2e_support user32 comctl32)

# A dialog that looks like the updater's, to try the probe against.
add_executable(dialog_mock WIN32 updater/dialog_mock.cpp updater/dialog_mock.rc)
target_link_libraries(dialog_mock PRIVATE shell32)
target_link_options(dialog_mock PRIVATE -mwindows)

tv_windows_test(dialog_probe_e2e updater/dialog_probe_e2e_test.cpp)
target_link_libraries(dialog_probe_e2e PRIVATE e2e_updater_support)
add_dependencies(dialog_probe_e2e dialog_mock)

tv_windows_test(updater_e2e updater/updater_e2e_test.cpp updater/installation_folder_e2e_test.cpp
  updater/single_update_e2e_test.cpp updater/update_log_e2e_test.cpp updater/updater_progress_e2e_test.cpp
  updater/update_scene.cpp updater/update_log.cpp)
target_link_libraries(updater_e2e PRIVATE e2e_updater_support shell32 ole32 uuid)
add_dependencies(updater_e2e updater TarnVoskService mutex_holder)

# An update ended from outside in the middle of its copy, then run again (`ctest -R reliability`).
tv_windows_test(updater_interrupted_e2e TEST_PREFIX reliability. updater/updater_interrupted_e2e_test.cpp
                updater/update_scene.cpp)
target_link_libraries(updater_interrupted_e2e PRIVATE e2e_updater_support)
add_dependencies(updater_interrupted_e2e updater TarnVoskService)
