// One update as the end-to-end tests stage it: an installation folder named by
// the registry, an update package (the updater's working folder) holding the
// next stand-in build and the real updater, and, where asked for, the service
// "TarnVosk" installed from the installation folder. Everything is removed again
// when the scene goes, also after a failed test.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/names.h"
#include "support/process.h"
#include "support/standin.h"

namespace e2e {

// Package entries the updater tries to copy (paths relative to the package), in
// no particular order. TarnVosk.exe is the next stand-in build.
const std::vector<std::wstring>& PackageFilesCopied();
// Package entries it must leave out: itself at any level, the runtime
// libraries (also as a folder name), anything in a folder whose name starts with a dot.
const std::vector<std::wstring>& PackageFilesSkipped();
// Folders the copy creates in the installation, even where nothing lands in them.
const std::vector<std::wstring>& PackageFoldersCreated();

// The content every package file but TarnVosk.exe and updater.exe is given.
std::string PackageContent(const std::wstring& path);

class UpdateScene {
public:
    UpdateScene();
    UpdateScene(const UpdateScene&) = delete;
    UpdateScene& operator=(const UpdateScene&) = delete;
    ~UpdateScene();

    // The installation holds the current stand-in build, its configuration and
    // TarnVoskService.exe; "AppPath4" names it (with its trailing backslash or
    // without) and the "remotes" key marks it current. 0 or the first error.
    DWORD Prepare(bool appPathWithBackslash = true);
    // Installs the service from the installation and starts it; empty once it
    // runs and its stand-in is ready, else what went wrong.
    std::string RunService();

    // The updater's command line; it is started with the package as its working folder.
    std::wstring UpdaterCommand() const;
    // Starts it on this desktop.
    StartResult StartUpdater() const;

    const std::wstring& Installation() const { return install_; }  // ends with a backslash
    const std::wstring& Package() const { return package_; }

    // The stand-in runs logged in the installation, in the order they started.
    std::vector<StandinRun> Runs() const { return ReadStandinLog(install_); }
    // Waits until `count` runs have been logged and the last one is ready.
    bool WaitForRuns(std::size_t count) const;

private:
    std::wstring install_;
    std::wstring package_;
};

// The command line the updater and the service host both build: the
// executable's full path in double quotes.
std::string ExpectedCommandLine(const std::wstring& installation);

}  // namespace e2e
