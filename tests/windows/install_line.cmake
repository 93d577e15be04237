# The documented line that registers the service (README.md, docs/service-host.md), run
# as a reader would run it: through cmd.
tv_windows_test(install_line_e2e install_line_e2e_test.cpp)
target_compile_definitions(install_line_e2e PRIVATE TV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
