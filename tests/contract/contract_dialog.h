// Resource ids of the windowing rows' module: a dialog like the updater's and its icon.
#pragma once

#define IDD_CONTRACT_DIALOG 102
#define IDC_CONTRACT_STATUS 1000
#define IDR_CONTRACT_ICON 128
