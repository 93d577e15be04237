// Resource identifiers, shared by the resource script and the code.
#pragma once

#define IDD_UPDATER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_STATUS 1000
#define IDC_PROGRESS 1001
