# The stand-in's configuration file, as the tests write it and the stand-in reads it.
tv_windows_test(standin_config_e2e standin_config_test.cpp)
