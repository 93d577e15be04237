// The folder-mirror benchmark's Windows side. scripts/bench/20-mirror.sh runs it
// once per step and keeps the figures; each timing command prints one line:
//   <seconds> <files tried> <files copied>
//
//   mirror_bench generate FOLDER VARIANT     writes the package (variant 1) or an older copy (2)
//   mirror_bench mirror PACKAGE DEST         the updater's MirrorFolder, PACKAGE as working folder
//   mirror_bench update PACKAGE DEST         the dialog's copy step: the package listed, then the
//                                            mirror with its progress on a progress bar
//   mirror_bench list PACKAGE -              the listing alone (the files it counted, twice)
//   mirror_bench bare PACKAGE DEST           the bare FindFirstFileW/CopyFileW loop, likewise
//   mirror_bench xcopy PACKAGE DEST          xcopy /E /I /Y PACKAGE DEST
//   mirror_bench xcopy-start FILE DEST       xcopy /Y /I FILE DEST: what starting xcopy costs
//   mirror_bench mirror-walk FOLDER DEST     the mirror from FOLDER\vcruntime140\ (the package under
//                                            a skipped name): its walk alone, nothing copied
//   mirror_bench bare-walk PACKAGE DEST      the bare loop's walk alone
//   mirror_bench profile PACKAGE DEST        the bare loop with a stopwatch per call; after the
//                                            line above, one per kind: <kind> <calls> <seconds>
//   mirror_bench generate-many FOLDER FILES  writes a package of FILES small files (large-package runs)
//   mirror_bench mirror-memory PACKAGE DEST  the shipped mirror; after the line above, the process's
//                                            memory: <peak working set before> <after> <peak commit after>
//   mirror_bench memory-check - -            whether the peak working set is a real figure here:
//                                            <before> <after> <bytes touched between>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "bare_copy.h"
#include "many_files.h"
#include "own_memory.h"
#include "package.h"
#include "shipped_mirror.h"
#include "shipped_update.h"
#include "xcopy_run.h"

namespace {

std::wstring Quoted(const wchar_t* path) { return L"\"" + std::wstring(path) + L"\""; }

int Report(const bench::CopyResult& result) {
    std::printf("%.6f %lu %lu\n", result.seconds, static_cast<unsigned long>(result.filesTried),
                static_cast<unsigned long>(result.filesCopied));
    if (!result.ok) std::fwprintf(stderr, L"mirror_bench: the copy failed\n");
    return result.ok ? 0 : 1;
}

int ReportProfile(const bench::CopyResult& result, const bench::CallProfile& profile) {
    const int status = Report(result);
    const struct {
        const char* kind;
        const bench::CallTally& tally;
    } kinds[] = {{"search", profile.search},
                 {"create-folder", profile.createFolder},
                 {"copy-small", profile.copySmall},
                 {"copy-large", profile.copyLarge}};
    for (const auto& kind : kinds)
        std::printf("%s %lu %.6f\n", kind.kind, static_cast<unsigned long>(kind.tally.calls), kind.tally.seconds);
    return status;
}

bool EnterPackage(const wchar_t* package) {
    if (::SetCurrentDirectoryW(package)) return true;
    std::fwprintf(stderr, L"mirror_bench: cannot enter %ls (%lu)\n", package, ::GetLastError());
    return false;
}

int ReportWithMemory(const bench::CopyResult& result, const bench::OwnMemory& before) {
    const int status = Report(result);
    const bench::OwnMemory after = bench::ReadOwnMemory();
    if (!before.ok || !after.ok) {
        std::fwprintf(stderr, L"mirror_bench: K32GetProcessMemoryInfo failed (%lu)\n", ::GetLastError());
        return 1;
    }
    std::printf("%llu %llu %llu\n", static_cast<unsigned long long>(before.peakWorkingSet),
                static_cast<unsigned long long>(after.peakWorkingSet),
                static_cast<unsigned long long>(after.peakPagefile));
    return status;
}

int Usage() {
    std::fwprintf(stderr, L"usage: mirror_bench generate FOLDER VARIANT | mirror|update|bare|xcopy PACKAGE DEST | list PACKAGE - | "
                          L"xcopy-start FILE DEST | mirror-walk FOLDER DEST | bare-walk PACKAGE DEST | "
                          L"profile PACKAGE DEST | generate-many FOLDER FILES | mirror-memory PACKAGE DEST | "
                          L"memory-check - -\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return Usage();
    const std::wstring command = argv[1];
    if (command == L"generate") {
        bench::PackageSummary summary;
        if (!bench::WritePackage(argv[2], static_cast<unsigned>(std::wcstoul(argv[3], nullptr, 10)), &summary))
            return 1;
        std::printf("%lu %lu %llu\n", static_cast<unsigned long>(summary.folders),
                    static_cast<unsigned long>(summary.files), summary.bytes);
        return 0;
    }
    if (command == L"generate-many") {
        bench::PackageSummary summary;
        if (!bench::WriteManyFilesPackage(argv[2], static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)), &summary))
            return 1;
        std::printf("%lu %lu %llu\n", static_cast<unsigned long>(summary.folders),
                    static_cast<unsigned long>(summary.files), summary.bytes);
        return 0;
    }
    if (command == L"mirror-memory") {
        if (!EnterPackage(argv[2])) return 1;
        const bench::OwnMemory before = bench::ReadOwnMemory();
        return ReportWithMemory(bench::ShippedMirror(argv[3]), before);
    }
    if (command == L"memory-check") return bench::CheckOwnMemoryFigures();
    if (command == L"mirror") return EnterPackage(argv[2]) ? Report(bench::ShippedMirror(argv[3])) : 1;
    if (command == L"update") return EnterPackage(argv[2]) ? Report(bench::ShippedUpdate(argv[3])) : 1;
    if (command == L"list") return EnterPackage(argv[2]) ? Report(bench::ShippedListing()) : 1;
    if (command == L"bare") return EnterPackage(argv[2]) ? Report(bench::BareCopy(argv[3])) : 1;
    if (command == L"mirror-walk")
        return EnterPackage(argv[2]) ? Report(bench::ShippedMirrorFrom(L"vcruntime140\\", argv[3])) : 1;
    if (command == L"bare-walk") return EnterPackage(argv[2]) ? Report(bench::BareWalk(argv[3])) : 1;
    if (command == L"profile") {
        if (!EnterPackage(argv[2])) return 1;
        bench::CallProfile profile;
        const bench::CopyResult result = bench::ProfiledBareCopy(argv[3], &profile);
        return ReportProfile(result, profile);
    }
    if (command == L"xcopy") return Report(bench::RunXcopy(L"/E /I /Y " + Quoted(argv[2]) + L" " + Quoted(argv[3])));
    if (command == L"xcopy-start") return Report(bench::RunXcopy(L"/Y /I " + Quoted(argv[2]) + L" " + Quoted(argv[3])));
    return Usage();
}
