// A class's table of window messages and the member handling each. A message not
// in a class's table is looked up in its base class's table.
#pragma once

#include "platform/os_types.h"

class CDialog;

namespace fw {

struct MessageMapEntry {
    os::Uint message;  // 0 ends the table
    void (*handle)(CDialog& self, os::WParam wParam, os::LParam lParam);
};

struct MessageMap {
    const MessageMap* (*base)();  // null for the root
    const MessageMapEntry* entries;
};

// The handler for message in map or its bases, or null.
const MessageMapEntry* FindHandler(const MessageMap* map, os::Uint message);

}  // namespace fw

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const ::fw::MessageMap* GetThisMessageMap(); \
    const ::fw::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                 \
    const ::fw::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::fw::MessageMap* theClass::GetThisMessageMap() {                                    \
        using ThisClass = theClass;                                                            \
        using TheBaseClass = baseClass;                                                        \
        static const ::fw::MessageMapEntry entries[] = {

// WM_TIMER -> OnTimer(timer id)
#define ON_WM_TIMER()                                                              \
    {::os::kWmTimer, [](CDialog& self, ::os::WParam wParam, ::os::LParam) {        \
         static_cast<ThisClass&>(self).OnTimer(static_cast<::os::UintPtr>(wParam)); \
     }},

#define END_MESSAGE_MAP()                                                          \
    {0, nullptr}                                                                   \
    }                                                                              \
    ;                                                                              \
    static const ::fw::MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                   \
    }
