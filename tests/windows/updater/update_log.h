// The updater's logs as Windows holds them: in ProgramData's "Nalvern Software\Tarn
// Vosk\Logs", one a run.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace e2e {

// The log folder, ending with a backslash; empty when ProgramData is not known.
std::wstring UpdateLogFolder();
// The names of the files in it.
std::set<std::wstring> UpdateLogNames();
// The lines of one log, CR LF taken off.
std::vector<std::string> ReadUpdateLog(const std::wstring& name);

}  // namespace e2e
