// The stand-in's behaviour, as its configuration file gives it: read by the
// stand-in, written by the tests that drive it (the keys are in standin_protocol.h).
// It is the main application's one description, which the simulated main
// application of the native tests follows too.
#pragma once

#include <string>

#include "main_application/behaviour.h"

namespace standin {

using Config = main_app::Behaviour;

// A missing file gives the defaults; unknown keys are ignored.
Config ReadConfig(const std::wstring& path);
// The configuration file that gives `config`, every key written out.
std::string ConfigText(const Config& config);

}  // namespace standin
