#include "support/updater_resources.h"

#include <iterator>

namespace support {

void AddUpdaterResources(sim::Desktop& desktop) {
    desktop.dialogTemplates.push_back(updater_rc::Dialog());
    desktop.icons.assign(std::begin(updater_rc::kIconIds), std::end(updater_rc::kIconIds));
}

}  // namespace support
