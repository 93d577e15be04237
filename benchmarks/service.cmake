# The service host under Wine's service manager, beside the stand-in: how soon
# an ended child and a stop control are seen, and what the running host holds
# (scripts/bench/30-service.sh runs it).
add_executable(service_bench
  ${CMAKE_CURRENT_LIST_DIR}/service/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/cleanup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/installed_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/latencies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/progress_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service/summary.cpp)
# The end-to-end support installs services, places the stand-in and reads its log.
target_link_libraries(service_bench PRIVATE e2e_support)
add_dependencies(service_bench TarnVoskService TarnVosk)
