# cmake -DOBJDUMP=<objdump> -DPROGRAM=<exe> -P check_imports.cmake
# Fails unless PROGRAM is PE32+ for x86-64 and imports only Windows system DLLs.
set(_system_dlls
  kernel32 advapi32 user32 gdi32 msvcrt comctl32 comdlg32 shell32 shlwapi ole32 oleaut32
  uxtheme version ws2_32 ntdll rpcrt4 secur32 userenv winmm imm32 bcrypt crypt32 psapi wtsapi32)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE _headers RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${_err}")
endif()
execute_process(COMMAND ${OBJDUMP} -f ${PROGRAM} OUTPUT_VARIABLE _file RESULT_VARIABLE _rc)

set(_failures "")
if(NOT _headers MATCHES "file format pei-x86-64")
  string(APPEND _failures "not a PE image for x86-64\n")
endif()
if(NOT _headers MATCHES "Magic[ \t]+020b")
  string(APPEND _failures "not PE32+ (optional header magic is not 020b)\n")
endif()
if(NOT _file MATCHES "architecture: i386:x86-64")
  string(APPEND _failures "architecture is not x86-64\n")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" _imports "${_headers}")
set(_names "")
foreach(_line ${_imports})
  string(REGEX REPLACE "DLL Name: ([^\r\n]+)" "\\1" _dll "${_line}")
  string(STRIP "${_dll}" _dll)
  list(APPEND _names "${_dll}")
  string(TOLOWER "${_dll}" _lower)
  string(REGEX REPLACE "\\.dll$" "" _base "${_lower}")
  list(FIND _system_dlls "${_base}" _found)
  if(_found EQUAL -1)
    string(APPEND _failures "imports ${_dll}, which is not a Windows system DLL\n")
  endif()
endforeach()

message(STATUS "${PROGRAM} imports: ${_names}")
if(_failures)
  message(FATAL_ERROR "${PROGRAM}:\n${_failures}")
endif()
