# The folder-mirror benchmark's Windows side (scripts/bench/20-mirror.sh): one
# program that generates the package, and runs and times the shipped mirror, a
# bare copy loop and xcopy over it.
add_executable(mirror_bench
  ${CMAKE_CURRENT_LIST_DIR}/mirror/mirror_bench_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirror/bare_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirror/many_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirror/own_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirror/package.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirror/shipped_mirror.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirror/shipped_update.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirror/xcopy_run.cpp)
target_link_libraries(mirror_bench PRIVATE updater_logic test_common comctl32)
