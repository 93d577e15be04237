#include "Updater/framework/afx_message_map.h"

namespace fw {

const MessageMapEntry* FindHandler(const MessageMap* map, os::Uint message) {
    for (; map; map = map->base ? map->base() : nullptr)
        for (const MessageMapEntry* entry = map->entries; entry->handle; ++entry)
            if (entry->registered ? *entry->registered != 0 && *entry->registered == message
                                  : entry->message == message)
                return entry;
    return nullptr;
}

}  // namespace fw
