# The demo's watcher of the updater's dialog (scripts/demo.sh); not a test.
add_executable(watch_updater demo/watch_updater.cpp)
target_link_libraries(watch_updater PRIVATE e2e_updater_support)
