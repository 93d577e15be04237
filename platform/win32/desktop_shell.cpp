// COM on the calling thread, and a program started by the shell that draws the desktop:
// the shell's own process starts it, as the shell's user, without the secondary logon
// service. The desktop's folder view -> its browser -> the active view -> the view's
// background object -> the shell's application object -> ShellExecute.
#include <exdisp.h>
#include <oleauto.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

static_assert(kCoInitApartmentThreaded == COINIT_APARTMENTTHREADED && kCoInitDisableOle1Dde == COINIT_DISABLE_OLE1DDE);
static_assert(kCoENotInitialized == CO_E_NOTINITIALIZED && kRegDbEClassNotReg == REGDB_E_CLASSNOTREG);

// One reference, released when it goes.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p_) p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** put() { return &p_; }
    void** putVoid() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// A VARIANT cleared (its string freed) when it goes.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    explicit Variant(const Char* text) : Variant() {
        v_.vt = VT_BSTR;
        v_.bstrVal = SysAllocString(win32::W(text));
    }
    explicit Variant(long number) : Variant() {
        v_.vt = VT_I4;
        v_.lVal = number;
    }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&v_); }
    VARIANT* get() { return &v_; }
    bool empty() const { return v_.vt == VT_BSTR && !v_.bstrVal; }  // the string could not be had

private:
    VARIANT v_;
};

class Bstr {
public:
    explicit Bstr(const Char* text) : b_(SysAllocString(win32::W(text))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(b_); }
    BSTR get() const { return b_; }

private:
    BSTR b_;
};

// Where the desktop's own view is: its application object, the shell's IShellDispatch2.
HRESULT DesktopShellDispatch(ComRef<IShellDispatch2>& dispatch) {
    ComRef<IShellWindows> windows;
    HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                  windows.putVoid());
    if (FAILED(hr)) return hr;
    // The desktop given as CSIDL_DESKTOP, which the shell takes for the desktop's location.
    Variant location(static_cast<long>(CSIDL_DESKTOP));
    Variant root;
    long window = 0;
    ComRef<IDispatch> desktop;
    hr = windows->FindWindowSW(location.get(), root.get(), SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.put());
    if (hr != S_OK) return hr;  // S_FALSE: no desktop window among the shell's
    if (!desktop.get()) return E_NOINTERFACE;
    ComRef<IServiceProvider> services;
    if (FAILED(hr = desktop->QueryInterface(IID_IServiceProvider, services.putVoid()))) return hr;
    ComRef<IShellBrowser> browser;
    if (FAILED(hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.putVoid()))) return hr;
    ComRef<IShellView> view;
    if (FAILED(hr = browser->QueryActiveShellView(view.put()))) return hr;
    ComRef<IDispatch> background;
    if (FAILED(hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.putVoid()))) return hr;
    ComRef<IShellFolderViewDual> folderView;
    if (FAILED(hr = background->QueryInterface(IID_IShellFolderViewDual, folderView.putVoid()))) return hr;
    ComRef<IDispatch> application;
    if (FAILED(hr = folderView->get_Application(application.put()))) return hr;
    return application->QueryInterface(IID_IShellDispatch2, dispatch.putVoid());
}

}  // namespace

HResult CoInitializeEx(void* reserved, Dword coInit) { return ::CoInitializeEx(reserved, coInit); }

void CoUninitialize() { ::CoUninitialize(); }

HResult ShellExecuteThroughDesktopShell(const Char* file, const Char* directory) {
    ComRef<IShellDispatch2> dispatch;
    HRESULT hr = DesktopShellDispatch(dispatch);
    if (FAILED(hr) || hr == S_FALSE) return hr;
    Bstr fileText(file);
    Variant arguments;
    Variant folder(directory);
    Variant operation(u"open");
    Variant show(static_cast<long>(SW_SHOWNORMAL));
    if (!fileText.get() || folder.empty() || operation.empty()) return E_OUTOFMEMORY;
    return dispatch->ShellExecute(fileText.get(), *arguments.get(), *folder.get(), *operation.get(), *show.get());
}

}  // namespace os
