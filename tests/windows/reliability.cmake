# The real TarnVoskService.exe under Wine's service manager, run long and hard:
# many start and stop cycles, many controls, and a main application that ends on its own.
tv_windows_test(reliability_e2e TEST_PREFIX reliability. reliability_fixture.cpp reliability_cycles_test.cpp
                reliability_interrogate_test.cpp reliability_child_end_test.cpp)
add_dependencies(reliability_e2e TarnVoskService)
