#include "shipped_update.h"

#include <commctrl.h>

#include "shipped_terms.h"
#include "stopwatch.h"

namespace bench {
namespace {

// A progress bar on a small window of its own, as the dialog's is set and painted.
class Bar {
public:
    Bar() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&controls);
        window_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_POPUP | WS_VISIBLE | PBS_SMOOTH, 0, 0, 320, 12,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    Bar(const Bar&) = delete;
    Bar& operator=(const Bar&) = delete;
    ~Bar() {
        if (window_) ::DestroyWindow(window_);
    }
    void Start(DWORD total) {
        top_ = total ? total : 1;
        ::SendMessageW(window_, PBM_SETRANGE32, 0, static_cast<LPARAM>(top_));
        Show(0);
    }
    void Show(DWORD position) {
        ::SendMessageW(window_, PBM_SETPOS, position < top_ ? position : top_, 0);
        ::UpdateWindow(window_);
    }

private:
    HWND window_ = nullptr;
    DWORD top_ = 1;
};

}  // namespace

CopyResult ShippedUpdate(const wchar_t* dest) {
    const os::String destFolder = Text(dest) + u"\\";
    Bar bar;

    const Stopwatch stopwatch;
    bar.Start(CountPackageFiles(u""));
    const updater::ShowMirrorProgress progress = [&bar](std::uint32_t filesTried) { bar.Show(filesTried); };
    const updater::MirrorResult mirrored = MirrorFolder(u"", destFolder, /*unattended=*/true, {}, {}, progress);
    bar.Show(mirrored.tried);
    return ResultOf(mirrored, stopwatch.Seconds());
}

CopyResult ShippedListing() {
    const Stopwatch stopwatch;
    const std::uint32_t files = CountPackageFiles(u"");
    CopyResult result;
    result.seconds = stopwatch.Seconds();
    result.filesTried = files;
    result.filesCopied = files;
    result.ok = true;
    return result;
}

}  // namespace bench
