#include "updater/update_scene.h"

#include "common/text.h"
#include "support/files.h"
#include "support/registry.h"
#include "support/services.h"
#include "support/wait.h"

namespace e2e {
namespace {

// Folders of the package, parents first.
const std::vector<std::wstring> kPackageFolders = {L"lib", L"lib\\deep", L"res", L"tools", L"vcruntime140", L".cache"};

DWORD MakeFolders(const std::wstring& root, const std::vector<std::wstring>& folders) {
    for (const auto& folder : folders)
        if (!::CreateDirectoryW((root + folder).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return ::GetLastError();
    return 0;
}

// The processes a scene may leave running: stand-ins it did not start itself.
// A logged id may have been handed to another process since; only the
// installation's own TarnVosk.exe is ended.
void EndStandins(const std::wstring& installation) {
    for (const auto& run : ReadStandinLog(installation)) {
        if (run.exitCode) continue;
        common::OwnedHandle process(
            ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, run.pid));
        if (!process) continue;
        wchar_t image[MAX_PATH * 2] = {};
        DWORD size = MAX_PATH * 2;
        if (!::QueryFullProcessImageNameW(process.get(), 0, image, &size)) continue;
        if (::lstrcmpiW(image, (installation + kMainExecutable).c_str()) != 0) continue;
        ::TerminateProcess(process.get(), 99);
        ::WaitForSingleObject(process.get(), 10000);
    }
}

}  // namespace

const std::vector<std::wstring>& PackageFilesCopied() {
    static const std::vector<std::wstring> files = {
        L"TarnVosk.exe",      L"readme.txt",         L"config.ini",        L"data.bin",
        L"notes.txt",         L"updater.exe.bak",    L".profile",          L"lib\\helper.dll",
        L"lib\\deep\\table.dat", L"res\\strings.txt", L"res\\icons.dat",    L"tools\\Updater.exe"};
    return files;
}

const std::vector<std::wstring>& PackageFilesSkipped() {
    static const std::vector<std::wstring> files = {
        L"updater.exe",  L"mfc140u.dll",        L"vcruntime140.dll",     L"msvcp140.dll",
        L"lib\\updater.exe", L"vcruntime140\\inner.txt", L".cache\\cached.txt"};
    return files;
}

const std::vector<std::wstring>& PackageFoldersCreated() {
    static const std::vector<std::wstring> folders = {L"lib", L"lib\\deep", L"res", L"tools", L"vcruntime140"};
    return folders;
}

std::string PackageContent(const std::wstring& path) { return "package " + common::Narrow(path) + "\n"; }

std::string ExpectedCommandLine(const std::wstring& installation) {
    return "\"" + common::Narrow(installation) + "TarnVosk.exe\"";
}

UpdateScene::UpdateScene()
    : install_(MakeScratchFolder(L"install")), package_(MakeScratchFolder(L"package")) {
    RemoveService(kServiceName, kExitBound);  // left over by a run that was cut short
}

UpdateScene::~UpdateScene() {
    RemoveService(kServiceName, kExitBound);
    EndStandins(install_);
    DeleteHklmTree(kProductKey);
    RemoveFolder(install_);
    RemoveFolder(package_);
}

DWORD UpdateScene::Prepare(bool appPathWithBackslash) {
    const std::wstring bin = BinFolder();
    if (DWORD e = PlaceStandin(install_, StandinBuild::Current)) return e;
    if (DWORD e = WriteStandinConfig(install_, standin::Config{})) return e;
    if (DWORD e = CopyOneFile(bin + L"TarnVoskService.exe", install_ + L"TarnVoskService.exe")) return e;
    if (DWORD e = WriteWholeFile(install_ + L"data.bin", "installed data.bin\n")) return e;
    if (DWORD e = WriteWholeFile(install_ + L"keep.txt", "not in the package\n")) return e;

    if (DWORD e = MakeFolders(package_, kPackageFolders)) return e;
    if (DWORD e = PlaceStandin(package_, StandinBuild::Next)) return e;
    if (DWORD e = CopyOneFile(bin + L"updater.exe", package_ + L"updater.exe")) return e;
    for (const auto* list : {&PackageFilesCopied(), &PackageFilesSkipped()})
        for (const auto& file : *list) {
            if (file == kMainExecutable || file == L"updater.exe") continue;
            if (DWORD e = WriteWholeFile(package_ + file, PackageContent(file))) return e;
        }

    std::wstring appPath = install_;
    if (!appPathWithBackslash) appPath.pop_back();
    if (LONG e = WriteHklmString(kInstallKey, kInstallPathValue, appPath)) return static_cast<DWORD>(e);
    return static_cast<DWORD>(CreateHklmKey(kRemotesKey));
}

std::string UpdateScene::RunService() {
    if (DWORD e = InstallService(kServiceName, Quoted(install_ + L"TarnVoskService.exe")))
        return "install failed, error " + std::to_string(e);
    if (DWORD e = StartServiceByName(kServiceName)) return "start failed, error " + std::to_string(e);
    if (!WaitForServiceState(kServiceName, SERVICE_RUNNING, kStartBound)) return "the service does not run";
    if (!WaitForRuns(1)) return "its stand-in did not get ready";
    return {};
}

std::wstring UpdateScene::UpdaterCommand() const { return Quoted(package_ + L"updater.exe"); }

StartResult UpdateScene::StartUpdater() const { return StartProcess(UpdaterCommand(), package_); }

bool UpdateScene::WaitForRuns(std::size_t count) const {
    return WaitUntil(
        [&] {
            const auto runs = Runs();
            return runs.size() >= count && runs[count - 1].ready;
        },
        kStartBound);
}

}  // namespace e2e
