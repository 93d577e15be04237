// The close requests of one service run: the control handler's, and the supervisor's
// repeats of one that reached nobody. A stop soon after the launch can come before the
// main application has created its channels; asking again once a second lets it close
// by itself instead of being terminated without ever having been asked.
#pragma once

namespace service {

// Nothing sent yet: as a freshly started process has it.
void ForgetCloseRequests();

// The handler's request, sent on every stop or shutdown control.
void SendCloseRequestFromHandler();

// The supervisor's, at a time-out while stopping: sent only when the last request
// reached nobody and none has ever been heard.
void ResendCloseRequestIfNobodyHeard();

}  // namespace service
