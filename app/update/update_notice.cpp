#include "app/program/app.h"
#include "app/panels/translate.h"

namespace cvl {

// Frame-loop step: each finished check is handled once, by the counter the
// check raises, so a second check ending like the first is not missed.
void App::pollUpdateStatus()
{
    const uint64_t finished = update->finished.load();
    lastSeenStatus = update->status.load();
    if (finished == lastSeenCheck) return;
    lastSeenCheck = finished;
    const int status = lastSeenStatus;
    if (status == UpToDate || status == NewerAvailable) applyUpdateInfo();

    // The update mutex may be held while log() takes the App mutex, never the reverse.
    std::lock_guard<std::mutex> lock(update->mutex);
    if (status == NewerAvailable && (settings.notifyUpdates || manualCheck))
        log(std::string(translate("Hay una versión nueva:")) + " " + update->info.version);
    const std::string notice = pickLocalized(update->info.notice);
    if (!notice.empty() && notice != lastNotice) {
        lastNotice = notice;
        log(notice);
    }
}

} // namespace cvl
