/*
 * Tests the update check against a local HTTP server, with a TLS variant that serves a certificate
 * made for the run. A single answer function maps each request path to one kind of reply: a
 * version document, a release document, an error code, an empty body, a redirect, an oversized
 * body, a cut body or no answer. Each test sets CVL_UPDATE_URL to one of those paths and then
 * inspects the UpdateState the check published or what httpGet returned. Every test starts with
 * CVL_UPDATE_URL and CVL_UPDATE_CA unset and with short HTTP limits, and the default limits are
 * put back after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "app/update/update_check_internal.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

extern char** environ;

using namespace cvl;
using namespace std::chrono_literals;
using test::httpReply;
using test::LocalHttpServer;
using test::ServerReply;

namespace {

const std::string ownDocument = R"({"version": "1.0.1", "url": "https://corvel.example/v", "min_version": "0.1"})";
const std::string releaseDocument = R"({"tag_name": "v1.2.0", "html_url": "https://corvel.example/r"})";
// One mebibyte, 1048576 bytes; the body-limit test expects a read to stop between this size and a
// quarter mebibyte above it.
constexpr size_t mib = 1 << 20;

bool hasPath(const std::string& head, const std::string& path)
{
    // A prefix match on the request line; the trailing space keeps "/own" from also matching "GET
    // /owner HTTP/1.1".
    return head.rfind("GET " + path + " ", 0) == 0;
}

// One server for the plain cases; each path plays one kind of answer.
ServerReply answer(const std::string& head, int port)
{
    if (hasPath(head, "/own")) return {httpReply(200, ownDocument)};
    if (hasPath(head, "/release")) return {httpReply(200, releaseDocument)};
    if (hasPath(head, "/missing")) return {httpReply(404, ownDocument)};
    if (hasPath(head, "/error")) return {httpReply(500, ownDocument)};
    if (hasPath(head, "/empty")) return {httpReply(200, "")};
    if (hasPath(head, "/to-http"))
        return {httpReply(302, "", "Location: http://127.0.0.1:" + std::to_string(port) + "/own\r\n")};
    if (hasPath(head, "/big")) {
        // Half of a long body, then silence: only a read that stops at the
        // limit can end well.
        std::string reply = httpReply(200, ownDocument + std::string(4 * mib, ' '));
        // Built with about 4 MiB of spaces and then cut by 2 MiB, so roughly 2 MiB is sent, still
        // far above the 1 MiB mark the read is expected to stop at.
        reply.resize(reply.size() - 2 * mib);
        return {reply, true};
    }
    if (hasPath(head, "/cut")) {
        std::string reply = httpReply(200, ownDocument + std::string(1000, ' '));
        // The reply loses the last 500 of its 1000 padding spaces, and the table below expects
        // this case to fail.
        reply.resize(reply.size() - 500);
        return {reply};
    }
    // Nothing is sent at all, so only the stall or total limit, or an abort, can end this
    // transfer.
    if (hasPath(head, "/stall")) return {"", true};
    return {httpReply(404, "")};
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test.
    static void SetUpTestSuite() { initUpdateChecks(); }

    void SetUp() override
    {
        ::unsetenv("CVL_UPDATE_URL");
        ::unsetenv("CVL_UPDATE_CA");
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        // Short limits keep the stall and unreachable cases within a few seconds; TearDown puts
        // back a default HttpLimits so other suites are not affected.
        setHttpLimits(shortLimits());
    }
    void TearDown() override { setHttpLimits(HttpLimits{}); }

    static HttpLimits shortLimits()
    {
        HttpLimits limits;
        limits.connectMs = 3000;
        limits.stallSeconds = 2;
        limits.totalMs = 8000;
        return limits;
    }

    // One check on this thread against `url`.
    static std::shared_ptr<UpdateState> checkAt(const std::string& url)
    {
        ::setenv("CVL_UPDATE_URL", url.c_str(), 1);
        auto state = std::make_shared<UpdateState>();
        runUpdateCheck(state);
        return state;
    }

    // The lambda reads the port each time a request arrives, so the redirect target always names
    // the live server; each test gets a fresh server and a fresh request log.
    LocalHttpServer server{[this](const std::string& head) { return answer(head, server.port()); }};
};

struct ServedCase {
    const char* path;
    UpdateStatus status;
    const char* version;
    const char* url;
};

TEST_F(UpdateCheckTest, EachKindOfAnswerEndsInItsStatus)
{
    // Kept in a local so the c_str pointers in the table stay valid for the whole loop; every
    // failed case expects info.url to fall back to this root.
    const std::string root = siteRoot();
    const ServedCase cases[] = {
        {"/own", NewerAvailable, "1.0.1", "https://corvel.example/v"},
        {"/release", NewerAvailable, "v1.2.0", "https://corvel.example/r"},
        {"/missing", Failed, "", root.c_str()},
        {"/error", Failed, "", root.c_str()},
        {"/empty", Failed, "", root.c_str()},
        {"/to-http", Failed, "", root.c_str()},
        {"/big", NewerAvailable, "1.0.1", "https://corvel.example/v"},
        {"/cut", Failed, "", root.c_str()},
        {"/stall", Failed, "", root.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto state = checkAt(server.url(c.path));
        EXPECT_EQ(state->status.load(), c.status);
        // A fresh UpdateState is published exactly once per check, whatever the outcome.
        EXPECT_EQ(state->finished.load(), 1u);
        std::lock_guard<std::mutex> lock(state->mutex);
        EXPECT_EQ(state->info.version, c.version);
        EXPECT_EQ(state->info.url, c.url);
        if (c.status == Failed) {
            EXPECT_EQ(state->info.min_version, "");
        }
    }
}

TEST_F(UpdateCheckTest, ARedirectToPlainHttpIsNotFollowed)
{
    auto state = checkAt(server.url("/to-http"));
    EXPECT_EQ(state->status.load(), Failed);
    // A single request shows the client stopped at the 302 and never fetched the plain-http /own
    // it pointed to.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(UpdateCheckTest, ABodyOverTheLimitStopsAtTheLimitWithWhatWasRead)
{
    std::string body;
    // httpGet reports success even though the body was cut off at the limit, and the start of what
    // was read is the whole version document.
    EXPECT_TRUE(httpGet(server.url("/big"), body));
    EXPECT_GE(body.size(), mib);
    EXPECT_LT(body.size(), mib + 256 * 1024);
    EXPECT_EQ(body.substr(0, ownDocument.size()), ownDocument);
}

TEST_F(UpdateCheckTest, TheRequestCarriesTheProgramsUserAgent)
{
    std::string body;
    ASSERT_TRUE(httpGet(server.url("/own"), body));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("\r\nUser-Agent: Corvel-Studio/1.0.0\r\n"), std::string::npos)
        << server.requests()[0];
}

TEST_F(UpdateCheckTest, OnlyHttpAndHttpsAddressesAreFetched)
{
    test::TempDir dir;
    test::writeFile(dir.file("version.json"), ownDocument);
    for (std::string url : {"file://" + dir.file("version.json"), std::string("ftp://127.0.0.1/version.json")}) {
        std::string body;
        EXPECT_FALSE(httpGet(url, body)) << url;
        EXPECT_EQ(body, "");
    }
}

TEST_F(UpdateCheckTest, TheDefaultSiteIsAReservedNameThatNeverResolves)
{
    EXPECT_EQ(versionDocumentUrl(), siteRoot() + "/version.json");
    EXPECT_EQ(siteRoot().rfind("https://", 0), 0u);
    EXPECT_NE(siteRoot().find(".invalid"), std::string::npos);
    // The default address has to fail even with the short limits in place.
    EXPECT_EQ(checkAt(siteRoot() + "/version.json")->status.load(), Failed);
}

// Waits for the thread of a check to publish; false after a long time.
bool waitFinished(const UpdateState& state, uint64_t count)
{
    // At most 3000 sleeps of 10 ms, so about 30 s before giving up.
    for (int i = 0; i < 3000 && state.finished.load() < count; ++i)
        std::this_thread::sleep_for(10ms);
    return state.finished.load() >= count;
}

TEST_F(UpdateCheckTest, ACheckRunsOnItsOwnThreadAndASecondCannotStartMeanwhile)
{
    ::setenv("CVL_UPDATE_URL", server.url("/own").c_str(), 1);
    auto state = std::make_shared<UpdateState>();
    startUpdateCheck(state);
    // The final request count of 2 shows this second start never reached the server.
    startUpdateCheck(state);   // refused while the first runs
    ASSERT_TRUE(waitFinished(*state, 1));
    EXPECT_EQ(state->status.load(), NewerAvailable);

    // The same answer again is a new finished check.
    startUpdateCheck(state);
    ASSERT_TRUE(waitFinished(*state, 2));
    EXPECT_EQ(state->status.load(), NewerAvailable);
    // Joining after both checks have finished must not publish anything more.
    finishUpdateChecks();
    EXPECT_EQ(state->finished.load(), 2u);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(UpdateCheckTest, ShutDownAbortsAStalledCheckAndJoinsItsThread)
{
    // Limits far beyond the test's time: only the abort can end the transfer.
    HttpLimits patient;
    patient.stallSeconds = 600;
    patient.totalMs = 600000;
    setHttpLimits(patient);
    ::setenv("CVL_UPDATE_URL", server.url("/stall").c_str(), 1);
    auto state = std::make_shared<UpdateState>();
    startUpdateCheck(state);
    // Waits up to about 10 s until the request has arrived, so the check is known to be
    // mid-transfer.
    for (int i = 0; i < 1000 && server.requests().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(state->status.load(), Checking);

    const auto begin = std::chrono::steady_clock::now();
    finishUpdateChecks();
    // 60 s is far below the 600 s stall limit set above, so only the abort can explain a quick
    // return.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 60s);
    EXPECT_EQ(state->status.load(), Failed);
    EXPECT_EQ(state->finished.load(), 1u);
}

// --- TLS with a certificate made for this run

bool run(const std::vector<std::string>& args)
{
    // The argument strings outlive the spawn, so pointers into them stay valid; stdout and stderr
    // go to /dev/null.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // True only if the spawn worked, the child was reaped and it exited normally with code 0.
    return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct SslContextDeleter {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};

class UpdateCheckTlsTest : public UpdateCheckTest {
protected:
    void SetUp() override
    {
        UpdateCheckTest::SetUp();
        cert = dir.file("cert.pem");
        const std::string key = dir.file("key.pem");
        if (!run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                  "subjectAltName=IP:127.0.0.1"}))
            GTEST_SKIP() << "openssl could not make a test certificate";
        context.reset(SSL_CTX_new(TLS_server_method()));
        ASSERT_TRUE(context);
        ASSERT_EQ(SSL_CTX_use_certificate_file(context.get(), cert.c_str(), SSL_FILETYPE_PEM), 1);
        ASSERT_EQ(SSL_CTX_use_PrivateKey_file(context.get(), key.c_str(), SSL_FILETYPE_PEM), 1);
        // The handler reads tls only when a request arrives, after the assignment here has
        // finished; /hop redirects to /own on this same HTTPS server.
        tls = std::make_unique<LocalHttpServer>(
            [this](const std::string& head) {
                if (hasPath(head, "/hop"))
                    return ServerReply{httpReply(302, "", "Location: " + tls->url("/own") + "\r\n")};
                return ServerReply{httpReply(200, ownDocument)};
            },
            context.get());
    }

    // Members are destroyed in reverse order, so the server stops before its SSL context is freed
    // and the directory holding the key is removed.
    test::TempDir dir;
    std::string cert;
    std::unique_ptr<SSL_CTX, SslContextDeleter> context;
    std::unique_ptr<LocalHttpServer> tls;
};

TEST_F(UpdateCheckTlsTest, ATrustedCertificateIsAcceptedAndRedirectsStayOnHttps)
{
    ::setenv("CVL_UPDATE_CA", cert.c_str(), 1);
    EXPECT_EQ(checkAt(tls->url("/own"))->status.load(), NewerAvailable);
    EXPECT_EQ(checkAt(tls->url("/hop"))->status.load(), NewerAvailable);
}

TEST_F(UpdateCheckTlsTest, AnUnknownCertificateFailsTheCheck)
{
    auto state = checkAt(tls->url("/own"));
    EXPECT_EQ(state->status.load(), Failed);
    std::lock_guard<std::mutex> lock(state->mutex);
    EXPECT_EQ(state->info.version, "");
}

} // namespace
