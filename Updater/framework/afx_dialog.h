// A modal dialog on a dialog template, its data exchange with member controls,
// and the default OK and Cancel handling.
#pragma once

#include "Updater/framework/afx_message_map.h"
#include "Updater/framework/afx_wnd.h"

class CDialog;

// Which way a data exchange goes; DDX_ functions read it.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, os::Bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDlgWnd;
    os::Bool m_bSaveAndValidate;
};

// Binds control to the dialog's child window id (once; later exchanges keep it).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CDialog : public CWnd {
public:
    explicit CDialog(os::Uint templateId, CWnd* parent = nullptr);
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;
    ~CDialog() override;

    // Runs the dialog until it ends; returns what EndDialog was given, or -1
    // when the dialog could not be created.
    os::IntPtr DoModal();
    os::Bool EndDialog(os::IntPtr result);
    os::Bool UpdateData(os::Bool saveAndValidate = os::kTrue);

protected:
    virtual os::Bool OnInitDialog();  // binds the controls; TRUE: the system sets the focus
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();      // IDOK: ends the dialog with IDOK
    virtual void OnCancel();  // IDCANCEL (button, Esc, close box): ends it with IDCANCEL
    virtual os::Bool OnCommand(os::WParam wParam, os::LParam lParam);

    static const fw::MessageMap* GetThisMessageMap();
    virtual const fw::MessageMap* GetMessageMap() const;

private:
    static os::IntPtr DialogProc(os::Hwnd window, os::Uint message, os::WParam wParam, os::LParam lParam);

    os::Uint m_templateId;
    CWnd* m_pParentWnd;
};
