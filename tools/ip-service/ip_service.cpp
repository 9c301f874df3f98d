#include "ip_service.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>
#include <string_view>

namespace miravel::ipservice {
namespace {

constexpr const char* kPlainText = "text/plain; charset=utf-8";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The address in its usual text form, or "" when it is not an address.
std::string normalAddress(std::string_view text) {
    const std::string candidate(trimmed(text));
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

void answer(httplib::Response& response, const std::string& text) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(text, kPlainText);
}

}  // namespace

std::string usage() {
    return "Uso: miravel-ip-service [--listen DIRECCIÓN] [--port PUERTO] [--trust-forwarded-for]\n"
           "  --listen DIRECCIÓN      dirección local de escucha (por omisión 127.0.0.1)\n"
           "  --port PUERTO           puerto de escucha (por omisión 8080)\n"
           "  --trust-forwarded-for   tomar la dirección del llamante de X-Forwarded-For;\n"
           "                          solo detrás de un proxy inverso que lo escriba\n";
}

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
    if (getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0) {
        return "";
    }
    return host;
}

std::string callerAddress(const httplib::Request& request, bool trustForwardedFor) {
    if (trustForwardedFor) {
        // Several headers count as one list, in order.
        std::string forwarded;
        for (std::size_t i = 0; i < request.get_header_value_count("X-Forwarded-For"); ++i) {
            forwarded += (i ? "," : "") + request.get_header_value("X-Forwarded-For", i);
        }
        std::string_view rest = forwarded;
        while (!rest.empty()) {
            const auto comma = rest.rfind(',');
            const std::string_view entry = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
            if (std::string address = normalAddress(entry); !address.empty()) return address;
        }
    }
    const std::string peer = normalAddress(request.remote_addr);
    return peer.empty() ? request.remote_addr : peer;
}

IpService::IpService(Options options, ReverseLookup lookup) : options_(std::move(options)), lookup_(std::move(lookup)) {
    server_.Get("/ip/", [this](const httplib::Request& request, httplib::Response& response) {
        answer(response, callerAddress(request, options_.trustForwardedFor));
    });
    server_.Get("/ip/HostName.php", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string address = callerAddress(request, options_.trustForwardedFor);
        const std::string name = lookup_(address);
        answer(response, name.empty() ? address : name);
    });
}

int IpService::bind() {
    if (options_.port == 0) return server_.bind_to_any_port(options_.listenAddress);
    return server_.bind_to_port(options_.listenAddress, options_.port) ? options_.port : -1;
}

bool IpService::serve() { return server_.listen_after_bind(); }

bool IpService::isServing() const { return server_.is_running(); }

void IpService::stop() { server_.stop(); }

}  // namespace miravel::ipservice
