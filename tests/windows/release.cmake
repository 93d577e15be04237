# The release: the shipped programs' version resources and other resources read
# back under Wine, and (release.signing, a script on the host) both programs
# signed with a throw-away authority, verified, refused when changed, and run.
tv_windows_test(release_e2e TEST_PREFIX release.
  release/version_resource_test.cpp release/version_info.cpp release/resource_list.cpp)
target_link_libraries(release_e2e PRIVATE version bcrypt)
target_compile_definitions(release_e2e PRIVATE TV_PROJECT_VERSION="${PROJECT_VERSION}")
add_dependencies(release_e2e TarnVoskService updater)

# The shipped programs at work, run by release.signing beside the signed
# programs only (ctest does not list it: the service and updater tests cover
# the unsigned ones).
add_executable(release_runs_e2e release/programs_run_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/test_main.cpp)
target_link_libraries(release_runs_e2e PRIVATE e2e_updater_support)
add_dependencies(release_runs_e2e TarnVosk TarnVosk-next TarnVoskService updater)

add_test(NAME release.signing
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/release/signing_test.sh
          $<TARGET_FILE_DIR:updater> ${CMAKE_CURRENT_BINARY_DIR}/release-signing)
set_tests_properties(release.signing PROPERTIES TIMEOUT 600)

# How the release's third-party notices read a linker map: the toolchain files
# a link took and which are only import libraries (a host script, no Wine).
add_test(NAME release.notices
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/release/notices_test.sh)
