#include "app/update/update_check.h"

#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "app/program/frame_wake.h"
#include "app/program/program_version.h"
#include "app/update/update_check_internal.h"

#ifndef CVL_SITE_ROOT
#define CVL_SITE_ROOT "https://corvel-studio.invalid"
#endif

namespace cvl {

namespace {

// Longest wait inside the network library before the stop request is looked at
// again; a stop also wakes the wait at once.
constexpr int kPollWaitMs = 1000;

struct CheckThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

// Every check thread stays joinable here until it is reaped or shut-down joins
// it; running transfers are listed so that shut-down can wake them.
struct Checks {
    std::mutex mutex;
    std::vector<CheckThread> threads;
    std::vector<CURLM*> transfers;
    std::atomic<bool> stopping{false};
    HttpLimits limits;
};

// Never destroyed: no exit-time destructor may meet a joinable thread.
Checks& checks()
{
    static Checks* all = new Checks;
    return *all;
}

struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

struct BodySink {
    std::string* body;
    size_t limit;
    bool limitReached = false;
};

// Reading stops once the body holds the limit, so it may pass it by one chunk.
size_t onBody(char* data, size_t, size_t size, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    if (sink->body->size() >= sink->limit) {
        sink->limitReached = true;
        return 0;
    }
    try {
        sink->body->append(data, size);
    } catch (const std::bad_alloc&) {
        return 0;   // an exception must not cross the C library; the read fails
    }
    return size;
}

bool configure(CURL* e, const std::string& url, BodySink& sink, const HttpLimits& limits)
{
    static const std::string agent = std::string("Corvel-Studio/") + kProgramVersion;
    const char* ca = std::getenv("CVL_UPDATE_CA");
    return curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits.totalMs) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
        && (!ca || !*ca || curl_easy_setopt(e, CURLOPT_CAINFO, ca) == CURLE_OK)
        && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody) == CURLE_OK
        && curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
}

// False when shut-down has begun: the transfer must not start.
bool registerTransfer(CURLM* multi)
{
    Checks& c = checks();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.stopping) return false;
    c.transfers.push_back(multi);
    return true;
}

void unregisterTransfer(CURLM* multi)
{
    Checks& c = checks();
    std::lock_guard<std::mutex> lock(c.mutex);
    std::erase(c.transfers, multi);
}

// Runs the transfer until it ends or shut-down asks it to stop.
CURLcode perform(CURLM* multi)
{
    if (!registerTransfer(multi)) return CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (running && !checks().stopping) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (running) curl_multi_poll(multi, nullptr, 0, kPollWaitMs, nullptr);
    }
    unregisterTransfer(multi);
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    return result;
}

} // namespace

void publishCheck(UpdateState& state, VersionInfo info)
{
    const UpdateStatus status = statusFor(info);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.info = std::move(info);
    }
    state.status.exchange(status);
    state.finished.fetch_add(1);
}

namespace {

// Without its texts: used where even building them may fail.
void publishFailure(UpdateState& state)
{
    state.status.exchange(Failed);
    state.finished.fetch_add(1);
}

// Joins the threads that have ended; the caller holds the registry mutex.
void reapEnded(Checks& c)
{
    std::erase_if(c.threads, [](CheckThread& t) {
        if (!t.done->load()) return false;
        t.thread.join();
        return true;
    });
}

} // namespace

HttpLimits httpLimits()
{
    std::lock_guard<std::mutex> lock(checks().mutex);
    return checks().limits;
}

void setHttpLimits(const HttpLimits& limits)
{
    std::lock_guard<std::mutex> lock(checks().mutex);
    checks().limits = limits;
}

void initUpdateChecks() { curl_global_init(CURL_GLOBAL_DEFAULT); }

std::string siteRoot() { return CVL_SITE_ROOT; }

std::string versionDocumentUrl()
{
    const char* url = std::getenv("CVL_UPDATE_URL");
    return url && *url ? std::string(url) : siteRoot() + "/version.json";
}

bool httpGet(const std::string& url, std::string& body)
{
    const HttpLimits limits = httpLimits();
    EasyHandle easy(curl_easy_init());
    MultiHandle multi(curl_multi_init());
    BodySink sink{&body, limits.maxBody};
    if (!easy || !multi || !configure(easy.get(), url, sink, limits)) return false;
    if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) return false;
    const CURLcode result = perform(multi.get());
    curl_multi_remove_handle(multi.get(), easy.get());

    // A body cut short (CURLE_PARTIAL_FILE) is a failure; only the size limit
    // ends a read early with success.
    const bool read = result == CURLE_OK || (result == CURLE_WRITE_ERROR && sink.limitReached);
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return read && status == 200;
}

UpdateStatus statusFor(const VersionInfo& info)
{
    if (info.version.empty()) return Failed;
    return isNewerVersion(info.version, kProgramVersion) ? NewerAvailable : UpToDate;
}

void runUpdateCheck(const std::shared_ptr<UpdateState>& state)
{
    std::string body;
    const bool fetched = httpGet(versionDocumentUrl(), body);
    publishCheck(*state, readVersionDocument(body, fetched, siteRoot()));
}

void startUpdateCheck(const std::shared_ptr<UpdateState>& state)
{
    if (!state || state->status.load() == Checking) return;
    Checks& c = checks();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.stopping) return;
    reapEnded(c);
    c.threads.reserve(c.threads.size() + 1);   // the push below must not throw
    auto done = std::make_shared<std::atomic<bool>>(false);
    state->status.exchange(Checking);
    try {
        std::thread thread([state, done] {
            try {
                runUpdateCheck(state);
            } catch (const std::exception&) {
                publishFailure(*state);   // no exception may leave the thread
            }
            wakeFrameLoop();              // a waiting window shows the outcome now
            done->store(true);
        });
        c.threads.push_back({std::move(thread), done});
    } catch (const std::system_error&) {
        publishFailure(*state);           // no thread: the check could not run
    }
}

void finishUpdateChecks()
{
    Checks& c = checks();
    std::vector<CheckThread> threads;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.stopping = true;
        for (CURLM* multi : c.transfers)
            curl_multi_wakeup(multi);
        threads.swap(c.threads);
    }
    for (CheckThread& t : threads)
        t.thread.join();
    // Nothing runs any more; a later check (tests) may start again.
    std::lock_guard<std::mutex> lock(c.mutex);
    c.stopping = false;
}

} // namespace cvl
