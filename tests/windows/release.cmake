# The release: the shipped programs' version resources and other resources read
# back under Wine, and (release.signing, a script on the host) both programs
# signed with a throw-away authority, verified, refused when changed, and run.
tv_windows_test(release_e2e TEST_PREFIX release.
  release/version_resource_test.cpp release/version_info.cpp release/resource_list.cpp)
target_link_libraries(release_e2e PRIVATE version bcrypt)
target_compile_definitions(release_e2e PRIVATE TV_PROJECT_VERSION="${PROJECT_VERSION}")
add_dependencies(release_e2e TarnVoskService updater)
