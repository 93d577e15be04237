#include "service/close_requests.h"

#include "platform/exclusive_lock.h"
#include "shared/close_request.h"

namespace service {
namespace {

enum class Outcome { NoneYet, ReachedNobody, Heard };

// Guards g_outcome and serialises the two threads' sends, so a repeat never overlaps the
// handler's own request. Never held while a status report is sent: the handler may be
// called under the platform's dispatcher lock, but nothing taken under this lock waits for it.
os::SrwLock g_requestLock;
Outcome g_outcome = Outcome::NoneYet;

// Caller holds g_requestLock. Once heard, the application is closing: a later request that
// finds its channels gone does not make it one to repeat.
void SendAndRecord() {
    const bool heard = shared::SendCloseRequest() != shared::CloseRequestResult::NotSent;
    if (heard) g_outcome = Outcome::Heard;
    else if (g_outcome == Outcome::NoneYet) g_outcome = Outcome::ReachedNobody;
}

}  // namespace

void ForgetCloseRequests() {
    os::ExclusiveLock lock(g_requestLock);
    g_outcome = Outcome::NoneYet;
}

void SendCloseRequestFromHandler() {
    os::ExclusiveLock lock(g_requestLock);
    SendAndRecord();
}

void ResendCloseRequestIfNobodyHeard() {
    os::ExclusiveLock lock(g_requestLock);
    // NoneYet while stopping: the handler has reported STOP_PENDING and its request is on its way.
    if (g_outcome != Outcome::ReachedNobody) return;
    SendAndRecord();
}

}  // namespace service
