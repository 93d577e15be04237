# Every shipped program is a PE32+ x86-64 image that needs nothing but Windows'
# own DLLs. Runs on the build machine, no Wine needed.
find_program(TV_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
set(_shipped TarnVosk TarnVosk-next)
foreach(_program TarnVoskService updater)
  if(TARGET ${_program})
    list(APPEND _shipped ${_program})
  endif()
endforeach()
foreach(_program ${_shipped})
  add_test(NAME imports.${_program}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${TV_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${_program}>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/support/check_imports.cmake)
endforeach()
