# The seam's real implementation (platform/win32) under Wine: the calls behave
# as the simulation assumes, and records, text and callbacks pass through intact.
add_executable(seam_test_service seam_test_service.cpp ${CMAKE_SOURCE_DIR}/tests/contract/test_service.cpp)
target_link_libraries(seam_test_service PRIVATE platform)

tv_windows_test(seam_e2e
  seam_service_test.cpp)
target_link_libraries(seam_e2e PRIVATE platform)
add_dependencies(seam_e2e seam_test_service)
