# The real TarnVoskService.exe under Wine's service manager, beside the stand-in TarnVosk.exe.
tv_windows_test(service_e2e service_e2e_test.cpp)
add_dependencies(service_e2e TarnVoskService)
