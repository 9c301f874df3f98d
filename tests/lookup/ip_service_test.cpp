/*
 * Tests the IP service inside the test process. RunningService binds an IpService to a free
 * loopback port, runs serve() on its own thread and stops and joins it on destruction. HeldLookup
 * hands the service a reverse lookup that blocks until the test releases it, so tests can check
 * what stays free while a lookup hangs and how stopping behaves then. The remaining tests drive
 * callerAddress, NameLookups, reverseLookup and parseOptions directly, or send raw request bytes
 * through the client helpers and compare status, headers and body.
 */
#include "ip_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "ip_service_test_client.h"

namespace miravel::ipservice {
namespace {

using testing::Connection;
using testing::get;
using testing::request;

// The service on a free loopback port for as long as it lives.
class RunningService {
public:
    // The constructor spins until isServing() before returning, so a test's first connection
    // cannot reach the port before serve() has started. When bind() fails, port() returns the
    // failure value and no thread starts, which the tests' port checks catch.
    RunningService(Options options, ReverseLookup lookup) : service_(std::move(options), std::move(lookup)) {
        port_ = service_.bind();
        if (port_ <= 0) return;
        thread_ = std::thread([this] { service_.serve(); });
        while (!service_.isServing()) std::this_thread::yield();
    }
    ~RunningService() { stop(); }
    // The service is stopped before the join, because serve() only returns once stopped. A second
    // call, as the destructor makes after a test's own stop(), skips the join since the thread is
    // no longer joinable.
    void stop() {
        service_.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }

private:
    // service_ is declared before thread_, so it exists before the constructor body starts the
    // thread that uses it, and it is destroyed only after the destructor has joined that thread.
    IpService service_;
    int port_ = -1;
    std::thread thread_;
};

// Port 0 lets the system choose a free port, which bind() then returns.
Options onFreePort(bool trustForwardedFor = false) {
    return {.listenAddress = "127.0.0.1", .port = 0, .trustForwardedFor = trustForwardedFor};
}

// Every other address gets an empty string, which the service answers with the address itself (see
// the next test).
std::string knownNames(const std::string& address) {
    if (address == "127.0.0.1") return "equipo.local";
    if (address == "203.0.113.7") return "cliente.example";
    return "";
}

TEST(IpService, AnswersTheCallersAddressAndHostNameAsPlainText) {
    RunningService service(onFreePort(), knownNames);
    ASSERT_GT(service.port(), 0);
    auto address = get(service.port(), "/ip/");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->status, 200);
    EXPECT_EQ(address->body, "127.0.0.1");
    EXPECT_TRUE(address->header("content-type").starts_with("text/plain"));
    EXPECT_EQ(address->header("cache-control"), "no-store");
    auto hostName = get(service.port(), "/ip/HostName.php");
    ASSERT_TRUE(hostName);
    EXPECT_EQ(hostName->status, 200);
    EXPECT_EQ(hostName->body, "equipo.local");
    EXPECT_EQ(hostName->header("cache-control"), "no-store");
}

TEST(IpService, AnAddressWithoutANameAnswersTheHostNameQueryWithTheAddress) {
    RunningService service(onFreePort(), [](const std::string&) { return std::string(); });
    auto hostName = get(service.port(), "/ip/HostName.php");
    ASSERT_TRUE(hostName);
    EXPECT_EQ(hostName->body, "127.0.0.1");
}

TEST(IpService, RequestsOutsideTheTwoAnswersAndOversizedOnesAreRefused) {
    const std::string line(1024 * 1024, 'a');
    struct Row {
        const char* what;
        std::string bytes;
        int status;
    };
    // Each row is sent on a fresh connection and holds the status expected back. The path is
    // matched exactly, so "/ip/otra" and "/ip/../ip/" both get 404, while a query string is
    // ignored.
    const Row rows[] = {
        {"another path", request("/ip/otra"), 404},
        {"a path that climbs", request("/ip/../ip/"), 404},
        {"a query string", request("/ip/?x=1"), 200},
        {"POST without a body", "POST /ip/ HTTP/1.1\r\nHost: h\r\n\r\n", 405},
        {"a body", "GET /ip/ HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhola!", 413},
        {"a chunked body", "POST /ip/ HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhola!\r\n0\r\n\r\n",
         413},
        {"a head just under 8 KiB", request("/ip/", "X-Relleno: " + std::string(7900, 'x') + "\r\n"), 200},
        {"a head just over 8 KiB", request("/ip/", "X-Relleno: " + std::string(8200, 'x') + "\r\n"), 431},
        {"many small header fields",
         request("/ip/",
                 [] {
                     std::string fields;
                     // These 1000 fields run from 8 to 10 bytes each, 9,890 bytes in all.
                     for (int i = 0; i < 1000; ++i) fields += "X-" + std::to_string(i) + ": y\r\n";
                     return fields;
                 }()),
         431},
        {"a request line of 1 MB", "GET /ip/" + line + " HTTP/1.1\r\nHost: h\r\n\r\n", 414},
    };
    RunningService service(onFreePort(), knownNames);
    for (const Row& row : rows) {
        Connection connection(service.port());
        connection.send(row.bytes);
        const auto reply = connection.readReply();
        ASSERT_TRUE(reply) << row.what;
        EXPECT_EQ(reply->status, row.status) << row.what;
        if (reply->status == 405) {
            EXPECT_EQ(reply->header("allow"), "GET, HEAD") << row.what;
        }
        // A request refused for its size leaves nothing of it to read on.
        if (reply->status >= 413) {
            // Rows refused with 413, 414 or 431 must also find the connection closed by the
            // service.
            EXPECT_TRUE(connection.closedByService()) << row.what;
        }
    }
}

// Four requests go out in a single send and the replies must come back in the order the requests
// were sent.
TEST(IpService, PipelinedRequestsAreAnsweredInOrderAndHeadHasNoBody) {
    RunningService service(onFreePort(), knownNames);
    Connection connection(service.port());
    ASSERT_TRUE(connection.send(request("/ip/HostName.php") + request("/ip/nada") + request("/ip/") +
                                "HEAD /ip/ HTTP/1.1\r\nHost: h\r\n\r\n"));
    const auto first = connection.readReply();
    const auto second = connection.readReply();
    const auto third = connection.readReply();
    const auto fourth = connection.readReply(true);
    ASSERT_TRUE(first && second && third && fourth);
    EXPECT_EQ(first->body, "equipo.local");
    EXPECT_EQ(second->status, 404);
    EXPECT_EQ(third->body, "127.0.0.1");
    EXPECT_EQ(fourth->status, 200);
    EXPECT_EQ(fourth->header("content-length"), "9");
    // Still open for more.
    ASSERT_TRUE(connection.send(request("/ip/")));
    const auto fifth = connection.readReply();
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth->body, "127.0.0.1");
}

// A name server that answers only when the test lets it.
class HeldLookup {
public:
    // Each call asks the same promise for its future, and a promise hands out only one, so call
    // this at most once per HeldLookup. The callable owns shared copies of the future and the
    // counter, so it stays valid on a service thread even after the HeldLookup is gone.
    ReverseLookup lookup() {
        return [released = released_.get_future().share(), entered = entered_](const std::string&) {
            ++*entered;
            // Every call blocks until release(); calls made after that return at once.
            released.wait();
            return std::string("tarde.example");
        };
    }
    void waitUntilEntered(int count) const {
        while (*entered_ < count) std::this_thread::yield();
    }
    // set_value may be called once, so release() is called once per HeldLookup.
    void release() { released_.set_value(); }
    int entered() const { return *entered_; }

private:
    std::promise<void> released_;
    std::shared_ptr<std::atomic<int>> entered_ = std::make_shared<std::atomic<int>>(0);
};

TEST(IpService, ASlowReverseLookupHoldsUpOnlyItsOwnRequest) {
    HeldLookup names;
    RunningService service(onFreePort(), names.lookup());
    Connection waiting(service.port());
    ASSERT_TRUE(waiting.send(request("/ip/HostName.php")));
    // Waiting until the lookup has started makes sure the requests below run while it is actually
    // held.
    names.waitUntilEntered(1);
    // Every thread that serves connections is free while the lookup hangs.
    for (int i = 0; i < 8; ++i) {
        const auto address = get(service.port(), "/ip/");
        ASSERT_TRUE(address);
        EXPECT_EQ(address->body, "127.0.0.1");
    }
    names.release();
    const auto hostName = waiting.readReply();
    ASSERT_TRUE(hostName);
    EXPECT_EQ(hostName->body, "tarde.example");
}

TEST(IpService, StopsWhileAReverseLookupHangs) {
    HeldLookup names;
    RunningService service(onFreePort(), names.lookup());
    Connection inLookup(service.port());
    ASSERT_TRUE(inLookup.send(request("/ip/HostName.php")));
    names.waitUntilEntered(1);
    // stop() has to return even though one request's lookup is still blocked.
    service.stop();
    // The waiting request was answered with the address or closed: it does not hang.
    if (const auto reply = inLookup.readReply()) {
        EXPECT_EQ(reply->body, "127.0.0.1");
    }
    // Once stopped, the port takes no new request.
    EXPECT_FALSE(get(service.port(), "/ip/"));
    // Releasing lets the hanging lookup thread finish after the test has ended.
    names.release();
}

// With one worker and a queue of one, the first submit runs, the second waits and the third is
// refused. The clock is then moved 3 s ahead, past the 2 s age limit, so the queued lookup is
// stale when the worker reaches it. It reports an empty name without calling the name server, and
// the answers read "tarde.example", then "".
TEST(NameLookups, AFullQueueRefusesAndAStaleLookupAnswersNothing) {
    HeldLookup names;
    std::mutex mutex;
    std::vector<std::string> answers;
    std::atomic<int> done{0};
    const auto record = [&](std::string name) {
        std::lock_guard lock(mutex);
        answers.push_back(std::move(name));
        ++done;
    };
    // A clock of the test's: time passes only when the test says so.
    auto now = std::make_shared<std::atomic<std::chrono::steady_clock::time_point>>();
    {
        // The clock callable keeps its own shared copy of the test's time point, so it stays valid
        // for as long as lookups holds it.
        NameLookups lookups(names.lookup(), 1, 1, std::chrono::seconds(2), [now] { return now->load(); });
        ASSERT_TRUE(lookups.submit("192.0.2.1", record));
        names.waitUntilEntered(1);
        EXPECT_TRUE(lookups.submit("192.0.2.2", record));
        EXPECT_FALSE(lookups.submit("192.0.2.3", record));
        // Time is advanced before release(), so the waiting lookup is already older than the limit
        // when the worker takes it.
        now->store(now->load() + std::chrono::seconds(3));
        names.release();
        while (done < 2) std::this_thread::yield();
        // The inner block destroys lookups before entered() is read below.
        EXPECT_EQ(answers, (std::vector<std::string>{"tarde.example", ""}));
    }
    // Only the first reached the name server.
    EXPECT_EQ(names.entered(), 1);
}

TEST(NameLookups, StoppedLookupsDropWhatWaitsAndTakeNoMore) {
    HeldLookup names;
    std::atomic<int> done{0};
    NameLookups lookups(names.lookup(), 1, 10);
    ASSERT_TRUE(lookups.submit("192.0.2.1", [&](std::string) { ++done; }));
    names.waitUntilEntered(1);
    ASSERT_TRUE(lookups.submit("192.0.2.2", [&](std::string) { ++done; }));
    lookups.stop();  // returns although a lookup hangs
    EXPECT_FALSE(lookups.submit("192.0.2.3", [&](std::string) { ++done; }));
    names.release();
    // The hanging lookup still reports; the dropped one never does.
    while (done < 1) std::this_thread::yield();
    EXPECT_EQ(done, 1);
}

TEST(IpService, ForwardedForCountsOnlyWhenTrustedAndThenItsNearestValidAddress) {
    struct Row {
        bool trusted;
        std::vector<std::string> headers;
        std::string address;
    };
    const Row rows[] = {
        {false, {"203.0.113.7"}, "127.0.0.1"},
        {true, {"203.0.113.7"}, "203.0.113.7"},
        {true, {"10.9.9.9, 203.0.113.7"}, "203.0.113.7"},    // the proxy appends last
        {true, {"10.9.9.9", "203.0.113.7"}, "203.0.113.7"},  // several headers are one list
        {true, {"203.0.113.7", "basura"}, "203.0.113.7"},
        {true, {"203.0.113.7, basura"}, "203.0.113.7"},
        {true, {"::ffff:203.0.113.7"}, "203.0.113.7"},
        {true, {" 2001:db8::1 "}, "2001:db8::1"},
        {true, {"basura"}, "127.0.0.1"},
        {true, {""}, "127.0.0.1"},
        {true, {}, "127.0.0.1"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(callerAddress("127.0.0.1", row.headers, row.trusted), row.address)
            << ::testing::PrintToString(row.headers);
    }
    // The peer's own mapped form is reduced as well, even when the headers are not trusted.
    EXPECT_EQ(callerAddress("::ffff:127.0.0.1", {}, false), "127.0.0.1");

    // Through the service, both answers, and the header's name in any case.
    RunningService trusting(onFreePort(true), knownNames);
    const std::string forwarded = "x-forwarded-for: 10.9.9.9\r\nX-Forwarded-For: 203.0.113.7\r\n";
    const auto address = get(trusting.port(), "/ip/", forwarded);
    const auto hostName = get(trusting.port(), "/ip/HostName.php", forwarded);
    ASSERT_TRUE(address && hostName);
    EXPECT_EQ(address->body, "203.0.113.7");
    EXPECT_EQ(hostName->body, "cliente.example");
    RunningService doubting(onFreePort(false), knownNames);
    const auto own = get(doubting.port(), "/ip/HostName.php", forwarded);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->body, "equipo.local");
}

// Binding to a port already bound, or to an address that does not resolve, returns -1. serve() on
// an unbound service returns false.
TEST(IpService, ListensWhereItIsToldAndStopsEvenBeforeServing) {
    IpService taken({.listenAddress = "127.0.0.1", .port = 0}, knownNames);
    const int port = taken.bind();
    ASSERT_GT(port, 0);
    IpService second({.listenAddress = "127.0.0.1", .port = port}, knownNames);
    EXPECT_EQ(second.bind(), -1);
    IpService nowhere({.listenAddress = "no.es.una.direccion.invalid", .port = 0}, knownNames);
    EXPECT_EQ(nowhere.bind(), -1);
    EXPECT_FALSE(nowhere.serve());

    // "::" takes IPv4 callers too.
    RunningService both({.listenAddress = "::", .port = 0}, knownNames);
    ASSERT_GT(both.port(), 0);
    const auto reply = get(both.port(), "/ip/");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "127.0.0.1");

    // A stop() made before serve() makes serve() return true immediately.
    taken.stop();
    EXPECT_TRUE(taken.serve());  // returns at once
}

TEST(IpService, CallersThatReachItDirectlyHaveALimitOfConnectionsAndAProxyHasNone) {
    struct Row {
        const char* listen;
        bool trustForwardedFor;
        bool limited;
    };
    const Row rows[] = {
        {"0.0.0.0", false, true},
        {"0.0.0.0", true, false},  // behind a proxy, every caller is the proxy
        {"127.0.0.1", false, false},
    };
    for (const Row& row : rows) {
        Options options{.listenAddress = row.listen, .port = 0, .trustForwardedFor = row.trustForwardedFor};
        // The three connections stay open in the vector, so they still count when the fourth
        // connects.
        options.limits.maxConnectionsPerCaller = 3;
        RunningService service(options, knownNames);
        // Each answered, so each is surely counted before the next opens.
        std::vector<std::unique_ptr<Connection>> open;
        for (int i = 0; i < 3; ++i) {
            open.push_back(std::make_unique<Connection>(service.port()));
            open.back()->send(request("/ip/"));
            ASSERT_TRUE(open.back()->readReply()) << row.listen;
        }
        Connection fourth(service.port());
        fourth.send(request("/ip/"));
        // A limited fourth connection gets no reply at all.
        EXPECT_EQ(fourth.readReply().has_value(), !row.limited) << row.listen << " " << row.trustForwardedFor;
    }
}

// Text that is not an address yields an empty name. Whatever name the machine gives loopback, it
// must contain no CR or LF.
TEST(IpService, ReverseLookupNamesOrGivesNothing) {
    EXPECT_EQ(reverseLookup("no es una dirección"), "");
    const std::string loopback = reverseLookup("127.0.0.1");
    EXPECT_EQ(loopback.find_first_of("\r\n"), std::string::npos);
}

TEST(IpService, OptionsFromTheCommandLine) {
    struct Row {
        std::vector<std::string> arguments;
        bool understood;
        std::string listen;
        int port;
        bool trusted;
    };
    const Row rows[] = {
        {{}, true, "127.0.0.1", 8080, false},
        {{"--listen", "0.0.0.0", "--port", "80"}, true, "0.0.0.0", 80, false},
        {{"--trust-forwarded-for", "--port", "0"}, true, "127.0.0.1", 0, true},
        {{"--port", "65536"}, false, {}, 0, false},
        {{"--port", "8o"}, false, {}, 0, false},
        {{"--port"}, false, {}, 0, false},
        {{"--verbose"}, false, {}, 0, false},
    };
    for (const Row& row : rows) {
        std::string error;
        const auto options = parseOptions(row.arguments, error);
        ASSERT_EQ(options.has_value(), row.understood) << ::testing::PrintToString(row.arguments);
        if (!options) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options->listenAddress, row.listen);
        EXPECT_EQ(options->port, row.port);
        EXPECT_EQ(options->trustForwardedFor, row.trusted);
    }
    std::string error;
    // --help also yields no options, but leaves the error empty, which tells it apart from a
    // mistake.
    EXPECT_FALSE(parseOptions({"--help"}, error));
    EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace miravel::ipservice
