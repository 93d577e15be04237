# The rig itself: each program of this preset in a Windows of its own (a host
# script that starts builtin Windows programs through scripts/wine-run).
add_test(NAME rig.apart
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/rig/apart_test.sh)
