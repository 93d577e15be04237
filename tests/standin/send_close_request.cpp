// Sends one close request the way both programs do and prints which channel
// reached the main application. Exit code 0 when a channel was reached, 1 when not.
#include <cstdio>

#include "shared/close_request.h"

namespace {

const char* Name(shared::CloseRequestResult result) {
    switch (result) {
        case shared::CloseRequestResult::SentByMailslot: return "SentByMailslot";
        case shared::CloseRequestResult::SentByFileMap: return "SentByFileMap";
        case shared::CloseRequestResult::NotSent: return "NotSent";
    }
    return "unknown";
}

}  // namespace

int wmain() {
    const shared::CloseRequestResult result = shared::SendCloseRequest();
    std::printf("%s\n", Name(result));
    return result == shared::CloseRequestResult::NotSent ? 1 : 0;
}
