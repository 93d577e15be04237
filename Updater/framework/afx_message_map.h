// A class's table of window messages and the member handling each. A message not
// in a class's table is looked up in its base class's table.
#pragma once

#include "platform/os_types.h"

class CDialog;

namespace fw {

struct MessageMapEntry {
    os::Uint message;  // the table ends with an entry without a handler
    void (*handle)(CDialog& self, os::WParam wParam, os::LParam lParam);
    // A registered message's number is known only at run time: the entry then names the
    // variable that holds it (0 until it has been registered, which matches nothing).
    const os::Uint* registered = nullptr;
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

// A message from RegisterWindowMessageW, whose number `variable` holds -> member(wParam, lParam)
#define ON_REGISTERED_MESSAGE(variable, member)                                      \
    {0, [](CDialog& self, ::os::WParam wParam, ::os::LParam lParam) {               \
         static_cast<ThisClass&>(self).member(wParam, lParam);                       \
     },                                                                              \
     &(variable)},

#define END_MESSAGE_MAP()                                                          \
    {0, nullptr}                                                                   \
    }                                                                              \
    ;                                                                              \
    static const ::fw::MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                   \
    }
