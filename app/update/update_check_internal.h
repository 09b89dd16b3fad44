// Test seams of the update check: the fetch itself, its limits, one check run
// on the calling thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/update/update_check.h"

namespace cvl {

struct HttpLimits {
    long connectMs = 10000;      // name resolution and connection together
    long stallSeconds = 8;       // no byte sent or received for this long
    long totalMs = 30000;        // the whole transfer, so a trickle cannot hold it
    size_t maxBody = 1 << 20;    // bytes; reading stops once the body holds this many
};

HttpLimits httpLimits();
void setHttpLimits(const HttpLimits& limits);

// One GET: true when the final answer had status 200 and the body was read
// to its end or to the size limit. Redirects are followed to https only.
// $CVL_UPDATE_CA names an extra CA file.
bool httpGet(const std::string& url, std::string& body);

// The address the version document is fetched from: $CVL_UPDATE_URL when
// set, else "/version.json" under the site root.
std::string versionDocumentUrl();

// The body of a check thread: fetch, read, publish.
void runUpdateCheck(const std::shared_ptr<UpdateState>& state);

// What a check thread does at its end: the texts under the state's mutex,
// then the status, then the finished count.
void publishCheck(UpdateState& state, VersionInfo info);

// The status a finished check publishes.
UpdateStatus statusFor(const VersionInfo& info);

} // namespace cvl
