/*
 * An HTTP service on libmicrohttpd that answers GET and HEAD on /ip/ with the caller's address and
 * on /ip/HostName.php with the reverse-looked-up name, or with the address when no name is found.
 * bind() must come first: it opens the listening socket that serve() hands to the daemon. serve()
 * then blocks until stop() is called from another thread. Each request reaches handle() once for
 * its head, which checks it and stores a RequestState, and again later to answer. Host-name
 * requests are suspended while a lookup thread resolves them, and the shared SuspendedRequests
 * resumes each one when its lookup ends or when the server stops.
 */
#include "ip_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <ranges>
#include <set>
#include <string_view>
#include <thread>

namespace miravel::ipservice {
namespace {

constexpr const char* kPlainText = "text/plain; charset=utf-8";

// Strips spaces and tabs from both ends, and blank text becomes empty.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The address in its usual text form, or "" when it is not an address.
std::string normalAddress(std::string_view text) {
    // An IPv4 address is returned as trimmed. IPv6 is reprinted in its standard form, and an
    // IPv4-mapped IPv6 address comes back dotted.
    std::string candidate(trimmed(text));
    in_addr v4{};
    if (inet_pton(AF_INET, candidate.c_str(), &v4) == 1) return candidate;
    in6_addr v6{};
    if (inet_pton(AF_INET6, candidate.c_str(), &v6) != 1) return "";
    char buffer[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
        return inet_ntop(AF_INET, &v4, buffer, sizeof buffer) ? buffer : "";
    }
    return inet_ntop(AF_INET6, &v6, buffer, sizeof buffer) ? buffer : "";
}

}  // namespace

std::string usage() {
    return "Uso: miravel-ip-service [--listen DIRECCIÓN] [--port PUERTO] [--trust-forwarded-for]\n"
           "  --listen DIRECCIÓN      dirección local de escucha (por omisión 127.0.0.1)\n"
           "  --port PUERTO           puerto de escucha (por omisión 8080)\n"
           "  --trust-forwarded-for   tomar la dirección del llamante de X-Forwarded-For;\n"
           "                          solo detrás de un proxy inverso que lo escriba\n";
}

// Returns nullopt with an empty error for help and with a message for anything refused. Options
// can repeat, and the last one wins.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    error.clear();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--help" || argument == "-h") {
            return std::nullopt;
        } else if (argument == "--trust-forwarded-for") {
            options.trustForwardedFor = true;
        } else if (argument == "--listen" && hasValue) {
            options.listenAddress = arguments[++i];
        } else if (argument == "--port" && hasValue) {
            const std::string& value = arguments[++i];
            int port = -1;
            // from_chars must consume the whole value, so a sign, a space or a suffix makes it
            // fail. Negative numbers parse but fail the range check. Port 0 is accepted, and
            // bind() reports the port actually taken.
            const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (status != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
                error = "Puerto no válido: " + value;
                return std::nullopt;
            }
            options.port = port;
        } else if (argument == "--listen" || argument == "--port") {
            error = "Falta el valor de " + argument;
            return std::nullopt;
        } else {
            error = "Opción no reconocida: " + argument;
            return std::nullopt;
        }
    }
    return options;
}

std::string reverseLookup(const std::string& address) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    // Only the address fields are filled and the port stays 0. Text that is neither family gives
    // "".
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        length = sizeof *v6;
    } else {
        return "";
    }
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes getnameinfo fail instead of returning the numeric form, so an address
    // without a name gives "".
    if (getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0) {
        return "";
    }
    return host;
}

std::string callerAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          bool trustForwardedFor) {
    if (trustForwardedFor) {
        // Several headers count as one list, in order: the last valid entry wins.
        for (const std::string& header : std::views::reverse(forwardedFor)) {
            std::string_view rest = header;
            while (!rest.empty()) {
                const auto comma = rest.rfind(',');
                // Entries are read from the last comma backwards, and each is trimmed and checked
                // by normalAddress. For "x, y, junk" the word junk is skipped and y is returned.
                const std::string_view entry = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
                if (std::string address = normalAddress(entry); !address.empty()) return address;
            }
        }
    }
    // When no forwarded entry is used or valid, the peer is returned in normal form, or as raw
    // text if it does not parse.
    const std::string address = normalAddress(peer);
    return address.empty() ? peer : address;
}

namespace {

// The address of a socket's peer as text, IPv4 mapped into IPv6 given dotted.
std::string peerAddress(const sockaddr* peer) {
    char text[INET6_ADDRSTRLEN] = {};
    // Families other than IPv4 and IPv6 leave the text empty, and normalAddress then gives "".
    if (peer == nullptr) return "";
    if (peer->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(peer)->sin_addr, text, sizeof text);
    } else if (peer->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr, text, sizeof text);
    }
    return normalAddress(text);
}

struct HeadMeasure {
    std::size_t bytes = 0;
    std::vector<std::string> forwardedFor;
};

// An estimate of the head's size: each header or query argument adds its key, its value and 4
// bytes of separators. Every X-Forwarded-For header, matched without regard to case, is kept in
// arrival order for callerAddress.
MHD_Result measureHeader(void* cls, MHD_ValueKind kind, const char* key, const char* value) {
    auto& head = *static_cast<HeadMeasure*>(cls);
    const std::size_t valueLength = value ? std::strlen(value) : 0;
    head.bytes += std::strlen(key) + valueLength + 4;  // "key: value\r\n", or "key=value&"
    if (kind == MHD_HEADER_KIND && value && strcasecmp(key, "X-Forwarded-For") == 0) {
        head.forwardedFor.emplace_back(value);
    }
    // MHD_YES keeps the iteration going over the remaining values.
    return MHD_YES;
}

MHD_Result reply(MHD_Connection* connection, unsigned status, std::string_view body, bool close = false) {
    // MUST_COPY lets the body be a temporary. The response can be destroyed right after queueing
    // because the queue holds its own reference.
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kPlainText);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

// A host-name request waiting, suspended, for its reverse lookup.
struct PendingName {
    MHD_Connection* connection = nullptr;
    std::string address;
    std::string name;
};

// The suspended host-name requests. Each is resumed exactly once: by its
// lookup, or by the server's end, which libmicrohttpd requires before it
// stops; a lookup that ends after that touches nothing of the server.
class SuspendedRequests {
public:
    // False once the server is ending.
    bool add(const std::shared_ptr<PendingName>& pending) {
        // The lock makes add, finish and resumeAll exclusive, so a lookup cannot resume a
        // connection that resumeAll has already resumed, or the reverse.
        std::lock_guard lock(mutex_);
        if (ending_) return false;
        waiting_.insert(pending);
        return true;
    }
    void finish(const std::shared_ptr<PendingName>& pending, std::string name) {
        std::lock_guard lock(mutex_);
        // Erasing is what makes resumption happen once: a second finish, or a finish after
        // resumeAll, finds nothing and returns.
        if (waiting_.erase(pending) == 0) return;
        pending->name = std::move(name);
        MHD_resume_connection(pending->connection);
    }
    std::string nameOf(const PendingName& pending) {
        // The name is written under this lock by a lookup thread and read here by a connection
        // thread.
        std::lock_guard lock(mutex_);
        return pending.name;
    }
    void resumeAll() {
        std::lock_guard lock(mutex_);
        ending_ = true;
        for (const auto& pending : waiting_) MHD_resume_connection(pending->connection);
        waiting_.clear();
    }

private:
    std::mutex mutex_;
    bool ending_ = false;
    std::set<std::shared_ptr<PendingName>> waiting_;
};

// What a request keeps between the handler's call for its head and the
// later ones: answering within the first call would make libmicrohttpd close
// the connection, since it cannot know that no body follows.
struct RequestState {
    unsigned status = MHD_HTTP_OK;
    std::string answer;
    // For a host-name request: its lookup, once under way.
    std::shared_ptr<PendingName> pending;
    bool suspended = false;
};

bool isLoopback(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 24) == 127;
    }
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

// Connections beyond what the open-file limit allows would fail in accept().
unsigned connectionsThatFit(unsigned wanted) {
    rlimit files{};
    // With no readable limit, or an unlimited one, the wanted count is kept.
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return wanted;
    constexpr rlim_t kReserved = 64;  // the listening socket, epoll, lookups, standard streams
    // A limit of 1024 leaves 960 after the reserve. Limits of 128 or less are halved instead, so
    // 100 gives 50.
    const rlim_t fitting = files.rlim_cur > kReserved * 2 ? files.rlim_cur - kReserved : files.rlim_cur / 2;
    return static_cast<unsigned>(std::min<rlim_t>(wanted, fitting));
}

}  // namespace

class IpService::Server {
public:
    // options_ is declared before lookups_, so it is already initialized when the lookup settings
    // are read from it.
    Server(Options options, ReverseLookup lookup)
        : options_(std::move(options)),
          lookups_(std::move(lookup), options_.limits.lookupThreads, options_.limits.maxWaitingLookups) {}

    ~Server() {
        // The socket is still ours only when serve() never handed it to a daemon.
        if (listenSocket_ >= 0) ::close(listenSocket_);
    }

    int bind() {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(options_.port);
        // Only the first resolved address is used.
        if (getaddrinfo(options_.listenAddress.c_str(), port.c_str(), &hints, &found) != 0) return -1;
        const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
        const int socket = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket < 0) return -1;
        const int on = 1;
        const int off = 0;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // "::" takes IPv4 callers too, whatever the system's default.
        if (found->ai_family == AF_INET6) setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_storage bound{};
        socklen_t boundLength = sizeof bound;
        // getsockname gives the address and port actually bound, which the port returned below and
        // the loopback test need.
        if (::bind(socket, found->ai_addr, found->ai_addrlen) != 0 || ::listen(socket, SOMAXCONN) != 0 ||
            getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
            ::close(socket);
            return -1;
        }
        // Binding again replaces the previous listening socket.
        if (listenSocket_ >= 0) ::close(listenSocket_);
        listenSocket_ = socket;
        // The per-caller limit is applied only when peers are the callers themselves. Behind a
        // trusted proxy, or on loopback, requests arrive from the proxy's or a loopback address.
        facesCallers_ = !options_.trustForwardedFor && !isLoopback(bound);
        const auto* asV6 = reinterpret_cast<const sockaddr_in6*>(&bound);
        const auto* asV4 = reinterpret_cast<const sockaddr_in*>(&bound);
        return ntohs(bound.ss_family == AF_INET6 ? asV6->sin6_port : asV4->sin_port);
    }

    bool serve() {
        if (listenSocket_ < 0) return false;
        const Limits& limits = options_.limits;
        // hardware_concurrency() may return 0, which the clamp turns into 1 thread.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        // Room for the longest head allowed and for the reply: a longer head
        // is refused by libmicrohttpd itself before it takes more memory.
        const std::size_t connectionMemory = std::max<std::size_t>(2 * limits.maxHeadBytes, 4096);
        // A limit of 0 turns libmicrohttpd's per-address limit off.
        const unsigned connectionsPerCaller = facesCallers_ ? limits.maxConnectionsPerCaller : 0;
        daemon_ = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
                                   &Server::onRequest, this,                 //
                                   MHD_OPTION_LISTEN_SOCKET, listenSocket_,  //
                                   MHD_OPTION_THREAD_POOL_SIZE, threads,     //
                                   MHD_OPTION_CONNECTION_LIMIT, connectionsThatFit(limits.maxConnections),
                                   MHD_OPTION_PER_IP_CONNECTION_LIMIT, connectionsPerCaller,  //
                                   MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutSeconds,  //
                                   MHD_OPTION_CONNECTION_MEMORY_LIMIT, connectionMemory,      //
                                   MHD_OPTION_NOTIFY_COMPLETED, &Server::onCompleted, this,   //
                                   MHD_OPTION_END);
        if (daemon_ == nullptr) return false;
        listenSocket_ = -1;  // the daemon's now: it closes it when it stops
        serving_ = true;
        {
            std::unique_lock lock(mutex_);
            // The predicate catches a stop() that came before this wait, so that stop is not lost.
            stopRequested_.wait(lock, [this] { return stopping_; });
        }
        // Suspended connections must be resumed before the daemon stops. After this call, add()
        // refuses new ones.
        suspended_->resumeAll();
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
        // Lookups are stopped only after the daemon, so that no connection thread submits to them
        // afterwards.
        lookups_.stop();
        serving_ = false;
        return true;
    }

    bool isServing() const { return serving_; }

    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The flag is set under the mutex so that the waiter in serve() cannot miss it between its
        // check and its wait.
        stopRequested_.notify_all();
    }

private:
    static MHD_Result onRequest(void* self, MHD_Connection* connection, const char* url, const char* method,
                                const char* version, const char*, std::size_t*, void** state) {
        return static_cast<Server*>(self)->handle(connection, url, method, version, state);
    }

    static void onCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
        // The state is null for requests refused on the head, and deleting null does nothing.
        delete static_cast<RequestState*>(*state);
        *state = nullptr;
    }

    MHD_Result handle(MHD_Connection* connection, const char* url, const char* method, const char* version,
                      void** state) {
        // Later calls for a request that has a state only answer it.
        if (*state != nullptr) return answer(connection, *static_cast<RequestState*>(*state));

        // The head is in; not one byte of a body has been read. A body is
        // never wanted, so its request is refused and the connection closed
        // rather than reading on.
        if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr) {
            return reply(connection, MHD_HTTP_CONTENT_TOO_LARGE, "", true);
        }
        if (const char* length =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            length != nullptr && std::string_view(length).find_first_not_of('0') != std::string_view::npos) {
            return reply(connection, MHD_HTTP_CONTENT_TOO_LARGE, "", true);
        }
        HeadMeasure head;
        // The request line counts its three parts plus two spaces and the line ending.
        head.bytes = std::strlen(method) + std::strlen(url) + std::strlen(version) + 4;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &measureHeader, &head);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &measureHeader, &head);
        // Refusals return before any state is set, so the reply is queued on the first call and
        // the connection is closed.
        if (head.bytes > options_.limits.maxHeadBytes) {
            return reply(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "", true);
        }

        auto* request = new RequestState;
        *state = request;
        const std::string_view path = url;
        const bool forAddress = path == "/ip/";
        const bool forHostName = path == "/ip/HostName.php";
        // Other paths get 404 and other methods 405, with an empty body. The address is worked out
        // only for the two known paths.
        if (!forAddress && !forHostName) {
            request->status = MHD_HTTP_NOT_FOUND;
        } else if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0) {
            request->status = MHD_HTTP_METHOD_NOT_ALLOWED;
        } else {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            request->answer = callerAddress(peerAddress(info ? info->client_addr : nullptr), head.forwardedFor,
                                            options_.trustForwardedFor);
            if (forHostName) {
                request->pending = std::make_shared<PendingName>(PendingName{connection, request->answer, {}});
            }
        }
        return MHD_YES;
    }

    MHD_Result answer(MHD_Connection* connection, RequestState& request) {
        // Requests with no lookup, including 404 and 405, are answered with the stored status and
        // text.
        if (!request.pending) return reply(connection, request.status, request.answer);
        // The host name comes from a lookup thread; the connection sleeps
        // meanwhile and the threads that serve connections go on.
        if (!request.suspended && suspended_->add(request.pending)) {
            request.suspended = true;
            // The connection is suspended before the lookup is submitted, so the lookup's resume
            // cannot come before the suspend.
            MHD_suspend_connection(connection);
            const bool queued = lookups_.submit(request.pending->address,
                                                [suspended = suspended_, pending = request.pending](std::string name) {
                                                    suspended->finish(pending, std::move(name));
                                                });
            // When the lookup is not queued, finishing at once with "" resumes the connection, and
            // its next call replies with the address.
            if (!queued) suspended_->finish(request.pending, "");
            return MHD_YES;
        }
        // Reached when the resumed connection is called again, or when suspension was refused. An
        // empty name falls back to the address.
        const std::string name = suspended_->nameOf(*request.pending);
        return reply(connection, MHD_HTTP_OK, name.empty() ? request.answer : name);
    }

    Options options_;
    NameLookups lookups_;
    // Shared with the lookup callbacks, so that it outlives the Server.
    std::shared_ptr<SuspendedRequests> suspended_ = std::make_shared<SuspendedRequests>();
    int listenSocket_ = -1;
    bool facesCallers_ = false;
    MHD_Daemon* daemon_ = nullptr;
    // Atomic because isServing() is read from threads other than the one blocked in serve().
    std::atomic<bool> serving_{false};
    std::mutex mutex_;
    std::condition_variable stopRequested_;
    bool stopping_ = false;
};

// IpService forwards each call to its Server, which keeps the libmicrohttpd and socket types out
// of the public class.
IpService::IpService(Options options, ReverseLookup lookup)
    : server_(std::make_unique<Server>(std::move(options), std::move(lookup))) {}

IpService::~IpService() = default;

int IpService::bind() { return server_->bind(); }

bool IpService::serve() { return server_->serve(); }

bool IpService::isServing() const { return server_->isServing(); }

void IpService::stop() { server_->stop(); }

}  // namespace miravel::ipservice
