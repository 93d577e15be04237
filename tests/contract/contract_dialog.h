// Resource ids of the windowing rows' module: a dialog like the updater's (its status
// line, its progress bar) and its icon.
#pragma once

#define IDD_CONTRACT_DIALOG 102
#define IDC_CONTRACT_STATUS 1000
#define IDC_CONTRACT_PROGRESS 1001
#define IDR_CONTRACT_ICON 128
