// Asks a running main application, from another process, to shut itself down.
#pragma once

namespace shared {

enum class CloseRequestResult {
    SentByMailslot,  // "close" written to the mailslot and the wake-up event set
    SentByFileMap,   // keep-running word cleared
    NotSent,         // no channel reached anyone
};

// Tries the mailslot with its event first, then the keep-running word; never waits
// for the application to exit and keeps no state between calls.
CloseRequestResult SendCloseRequest();

}  // namespace shared
