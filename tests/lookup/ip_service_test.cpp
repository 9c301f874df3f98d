#include "ip_service.h"

#include <gtest/gtest.h>

#include <thread>

namespace miravel::ipservice {
namespace {

// The service on a free loopback port for as long as it lives.
class RunningService {
public:
    RunningService(Options options, ReverseLookup lookup) : service_(std::move(options), std::move(lookup)) {
        port_ = service_.bind();
        if (port_ <= 0) return;
        thread_ = std::thread([this] { service_.serve(); });
        while (!service_.isServing()) std::this_thread::yield();
    }
    ~RunningService() {
        service_.stop();
        if (thread_.joinable()) thread_.join();
    }
    httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", port_);
        return client.Get(path, headers);
    }
    int port() const { return port_; }

private:
    IpService service_;
    int port_ = -1;
    std::thread thread_;
};

Options onFreePort(bool trustForwardedFor = false) {
    return {.listenAddress = "127.0.0.1", .port = 0, .trustForwardedFor = trustForwardedFor};
}

std::string knownNames(const std::string& address) {
    if (address == "127.0.0.1") return "equipo.local";
    if (address == "203.0.113.7") return "cliente.example";
    return "";
}

TEST(IpService, AnswersTheCallersAddressAndHostNameAsPlainText) {
    RunningService service(onFreePort(), knownNames);
    ASSERT_GT(service.port(), 0);
    auto address = service.get("/ip/");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->status, 200);
    EXPECT_EQ(address->body, "127.0.0.1");
    EXPECT_TRUE(address->get_header_value("Content-Type").starts_with("text/plain"));
    EXPECT_EQ(address->get_header_value("Cache-Control"), "no-store");
    auto hostName = service.get("/ip/HostName.php");
    ASSERT_TRUE(hostName);
    EXPECT_EQ(hostName->body, "equipo.local");
    auto other = service.get("/ip/otra");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

TEST(IpService, AnAddressWithoutANameAnswersTheHostNameQueryWithTheAddress) {
    RunningService service(onFreePort(), [](const std::string&) { return std::string(); });
    auto hostName = service.get("/ip/HostName.php");
    ASSERT_TRUE(hostName);
    EXPECT_EQ(hostName->body, "127.0.0.1");
}

TEST(IpService, ForwardedForCountsOnlyWhenTrustedAndThenItsNearestValidAddress) {
    struct Row {
        bool trusted;
        std::string header;
        std::string address;
        std::string hostName;
    };
    const Row rows[] = {
        {false, "203.0.113.7", "127.0.0.1", "equipo.local"},
        {true, "203.0.113.7", "203.0.113.7", "cliente.example"},
        {true, "10.9.9.9, 203.0.113.7", "203.0.113.7", "cliente.example"},  // the proxy appends last
        {true, "203.0.113.7, basura", "203.0.113.7", "cliente.example"},
        {true, "::ffff:203.0.113.7", "203.0.113.7", "cliente.example"},
        {true, "2001:db8::1", "2001:db8::1", "2001:db8::1"},
        {true, "basura", "127.0.0.1", "equipo.local"},
        {true, "", "127.0.0.1", "equipo.local"},
    };
    for (const Row& row : rows) {
        RunningService service(onFreePort(row.trusted), knownNames);
        const httplib::Headers headers{{"X-Forwarded-For", row.header}};
        auto address = service.get("/ip/", headers);
        auto hostName = service.get("/ip/HostName.php", headers);
        ASSERT_TRUE(address && hostName);
        EXPECT_EQ(address->body, row.address) << row.header;
        EXPECT_EQ(hostName->body, row.hostName) << row.header;
    }
}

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
    EXPECT_FALSE(parseOptions({"--help"}, error));
    EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace miravel::ipservice
