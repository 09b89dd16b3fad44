// The update check: one GET of the version document on a background thread,
// published into a shared UpdateState that the interface thread polls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/update/version_document.h"

namespace cvl {

enum UpdateStatus : int { Idle = 0, Checking = 1, UpToDate = 2, NewerAvailable = 3, Failed = 4 };

struct UpdateState {
    std::atomic<int> status{Idle};
    // Finished checks so far; raised after the status is stored, so the loop
    // handles every check once even when two end with the same status.
    std::atomic<uint64_t> finished{0};
    std::mutex mutex;                        // info
    VersionInfo info;                        // what the last finished check learnt
};

// Once at start-up, before any thread: sets up the network library.
void initUpdateChecks();

// The maker's web site root ("https://" and the host), a build setting.
std::string siteRoot();

// Starts a check on its own thread unless one is running. The thread
// publishes the texts, then the status, then raises `finished`.
void startUpdateCheck(const std::shared_ptr<UpdateState>& state);

// At shut-down: aborts a running transfer and waits for its thread, so no
// thread is inside the network library while the process exits.
void finishUpdateChecks();

} // namespace cvl
