// Shows one message box through the seam, as the updater does, and exits with
// the button that closed it.
#include "platform/os.h"

int wmain() {
    return os::MessageBoxW(nullptr, u"Updated 11 of 12 files.", u"updater", os::kMbOk | os::kMbIconExclamation);
}
