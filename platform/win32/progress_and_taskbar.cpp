// The copy's progress: the common controls, painting at once, registered messages and
// their filter, COM on the dialog's thread and the taskbar's list of buttons.
#include "platform/win32/native.h"  // windows.h first: the headers below build on it

#include <commctrl.h>
#include <shobjidl.h>

#include <cstring>

#include "platform/os.h"

namespace os {

static_assert(sizeof(InitCommonControlsExInfo) == sizeof(INITCOMMONCONTROLSEX));
static_assert(sizeof(PbRange) == sizeof(PBRANGE));
static_assert(kIccProgressClass == ICC_PROGRESS_CLASS && kPbmSetRange32 == PBM_SETRANGE32 && kPbmSetPos == PBM_SETPOS &&
              kPbmGetPos == PBM_GETPOS && kPbmGetRange == PBM_GETRANGE && kPbmSetRange == PBM_SETRANGE &&
              kPbmDeltaPos == PBM_DELTAPOS);
static_assert(kMsgfltAllow == MSGFLT_ALLOW && kCoInitApartmentThreaded == COINIT_APARTMENTTHREADED &&
              kClsctxInprocServer == CLSCTX_INPROC_SERVER);
static_assert(kTbpfNoProgress == TBPF_NOPROGRESS && kTbpfNormal == TBPF_NORMAL && kTbpfError == TBPF_ERROR &&
              kTbpfIndeterminate == TBPF_INDETERMINATE && kTbpfPaused == TBPF_PAUSED);

namespace {

HWND Native(Hwnd window) { return reinterpret_cast<HWND>(window); }
ITaskbarList3* Native(TaskbarList3 list) { return reinterpret_cast<ITaskbarList3*>(list); }
GUID Native(const Guid& id) {
    GUID out;
    std::memcpy(&out, &id, sizeof out);
    return out;
}

}  // namespace

Bool InitCommonControlsEx(const InitCommonControlsExInfo* info) {
    INITCOMMONCONTROLSEX native{};
    if (info) {
        native.dwSize = info->size;
        native.dwICC = info->icc;
    }
    return ::InitCommonControlsEx(info ? &native : nullptr);
}

Bool UpdateWindow(Hwnd window) { return ::UpdateWindow(Native(window)); }

Uint RegisterWindowMessageW(const Char* name) { return ::RegisterWindowMessageW(win32::W(name)); }

Bool ChangeWindowMessageFilterEx(Hwnd window, Uint message, Dword action, void* changeFilterStruct) {
    return ::ChangeWindowMessageFilterEx(Native(window), message, action,
                                         static_cast<PCHANGEFILTERSTRUCT>(changeFilterStruct));
}

HResult CoCreateInstance(const Guid& clsid, void* outer, Dword context, const Guid& iid, void** object) {
    const GUID classId = Native(clsid);
    const GUID interfaceId = Native(iid);
    return ::CoCreateInstance(classId, static_cast<IUnknown*>(outer), context, interfaceId, object);
}

HResult ITaskbarList3_HrInit(TaskbarList3 list) { return Native(list)->HrInit(); }

HResult ITaskbarList3_SetProgressValue(TaskbarList3 list, Hwnd window, std::uint64_t completed, std::uint64_t total) {
    return Native(list)->SetProgressValue(Native(window), completed, total);
}

HResult ITaskbarList3_SetProgressState(TaskbarList3 list, Hwnd window, int flags) {
    return Native(list)->SetProgressState(Native(window), static_cast<TBPFLAG>(flags));
}

Uint ITaskbarList3_Release(TaskbarList3 list) { return Native(list)->Release(); }

}  // namespace os
