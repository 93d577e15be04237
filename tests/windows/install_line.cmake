# The README's line that registers the service, run as a reader would run it: through cmd.
tv_windows_test(install_line_e2e install_line_e2e_test.cpp)
target_compile_definitions(install_line_e2e PRIVATE TV_README_PATH="${CMAKE_SOURCE_DIR}/README.md")
