#include "Updater/framework/afx_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Updater/framework/afx_win_app.h"
#include "platform/os.h"

namespace {

// The dialogs whose modal loops run, by window; all of them on the one GUI thread.
std::vector<std::pair<os::Hwnd, CDialog*>> g_liveDialogs;

CDialog* FromHandle(os::Hwnd window) {
    for (const auto& [hwnd, dialog] : g_liveDialogs)
        if (hwnd == window) return dialog;
    return nullptr;
}

void Forget(const CDialog* dialog) {
    std::erase_if(g_liveDialogs, [dialog](const auto& entry) { return entry.second == dialog; });
}

os::Word LowWord(os::WParam value) { return static_cast<os::Word>(value & 0xFFFF); }
os::Word HighWord(os::WParam value) { return static_cast<os::Word>((value >> 16) & 0xFFFF); }

constexpr os::Word kBnClicked = 0;

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.m_hWnd) return;
    control.m_hWnd = os::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id);
}

CDialog::CDialog(os::Uint templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() { Forget(this); }

os::IntPtr CDialog::DoModal() {
    const os::Hwnd parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    const os::IntPtr result = os::DialogBoxParamW(AfxGetInstanceHandle(), os::MakeIntResource(m_templateId), parent,
                                                  &CDialog::DialogProc, reinterpret_cast<os::LParam>(this));
    Forget(this);
    m_hWnd = nullptr;  // the window is gone
    return result;
}

os::Bool CDialog::EndDialog(os::IntPtr result) { return os::EndDialog(m_hWnd, result); }

os::Bool CDialog::UpdateData(os::Bool saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return os::kTrue;
}

os::Bool CDialog::OnInitDialog() {
    UpdateData(os::kFalse);
    return os::kTrue;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    if (!UpdateData(os::kTrue)) return;
    EndDialog(os::kIdOk);
}

void CDialog::OnCancel() { EndDialog(os::kIdCancel); }

os::Bool CDialog::OnCommand(os::WParam wParam, os::LParam) {
    if (HighWord(wParam) != kBnClicked) return os::kFalse;
    switch (LowWord(wParam)) {
        case os::kIdOk: OnOK(); return os::kTrue;
        case os::kIdCancel: OnCancel(); return os::kTrue;
        default: return os::kFalse;
    }
}

const fw::MessageMap* CDialog::GetThisMessageMap() {
    static const fw::MessageMapEntry entries[] = {
        {os::kWmCommand,
         [](CDialog& self, os::WParam wParam, os::LParam lParam) { self.OnCommand(wParam, lParam); }},
        {0, nullptr},
    };
    static const fw::MessageMap map{nullptr, entries};
    return &map;
}

const fw::MessageMap* CDialog::GetMessageMap() const { return GetThisMessageMap(); }

os::IntPtr CDialog::DialogProc(os::Hwnd window, os::Uint message, os::WParam wParam, os::LParam lParam) {
    if (message == os::kWmInitDialog) {
        CDialog* self = reinterpret_cast<CDialog*>(lParam);
        self->m_hWnd = window;
        g_liveDialogs.emplace_back(window, self);
        return self->OnInitDialog();
    }
    CDialog* self = FromHandle(window);
    if (!self) return os::kFalse;  // messages before WM_INITDIALOG go to the system's default
    const fw::MessageMapEntry* entry = fw::FindHandler(self->GetMessageMap(), message);
    if (!entry) return os::kFalse;
    entry->handle(*self, wParam, lParam);
    return os::kTrue;
}
