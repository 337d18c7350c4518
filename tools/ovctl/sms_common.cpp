/*
 * Turns the sms-* options into a login, a channel and numbers, and turns client results into
 * errors. On the client's catch-all -1, SmsLogin::open probes the address itself with a connection
 * of its own. The error can then name a bad port, a non-numeric host or a refused or timed-out
 * connection instead of a bare code; check() handles every other nonzero result.
 */
#include "sms_common.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "run_scope.h"

namespace ovctl {
namespace {

constexpr const char* kDefaultPort = "6888";
constexpr int kProbeMs = 2000;

// What a connection of our own to the server's address says; empty when it
// connects. The client answers -1 alike for every way a login can fail
// before the server's answer.
std::string probe(const std::string& addr) {
    // split as the client splits it: at the last ":"
    const size_t colon = addr.rfind(':');
    std::string host = colon == std::string::npos ? addr : addr.substr(0, colon);
    const std::string port = colon == std::string::npos ? kDefaultPort : addr.substr(colon + 1);
    // Brackets around an IPv6 host are stripped: "[::1]:6888" splits at the last colon into
    // "[::1]" and "6888", then becomes "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    sockaddr_storage where{};
    socklen_t length = 0;
    char* end = nullptr;
    const unsigned long number = std::strtoul(port.c_str(), &end, 10);
    // strtoul must take the whole text; an empty port ("host:"), 0 and anything above 65535 are
    // refused.
    if (port.empty() || *end != '\0' || number == 0 || number > 65535) {
        return "\"" + port + "\" is no port number";
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&where);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&where);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(number));
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(number));
        length = sizeof *v6;
    } else {
        return "\"" + host + "\" is no numeric address (the client looks up no names)";
    }
    const int fd = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // When no socket can be made the probe names no cause, and the caller falls back to the
    // no-answer text.
    if (fd < 0) {
        return "";
    }
    int error = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), length) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            socklen_t size = sizeof error;
            // poll gives 1 once the connect completes or fails, and SO_ERROR then holds its
            // outcome, 0 on success; no readiness within 2 s counts as ETIMEDOUT.
            error = ::poll(&p, 1, kProbeMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0
                        ? error
                        : ETIMEDOUT;
        }
    }
    ::close(fd);
    if (error != 0) {
        return "no server at " + addr + ": " + std::strerror(error);
    }
    return "";
}

}  // namespace

void check(int32_t code, const char* what) {
    if (code == 0) {
        return;
    }
    std::string text = std::string(what) + " failed: error " + std::to_string(code);
    if (code == -1) {
        text +=
            " (the client's own failure: no connection or no answer within 5 s, or a refusal whose code the "
            "client does not pass on)";
    }
    throw std::runtime_error(text);
}

void SmsLogin::open() {
    KelSmsLoginOpt opt{addr_.c_str(), user_.c_str(), passw_.c_str()};
    const int32_t code = KelSms_Login(&opt, &handle_);
    // Only -1 is probed, because the client gives it for every failure before the server answers;
    // if the probe connects, the server was reachable but did not answer the login.
    if (code == -1) {
        const std::string cause = probe(addr_);
        throw std::runtime_error("login failed: error -1 (" +
                                 (cause.empty() ? "the server at " + addr_ + " gave no answer within 5 s" : cause) +
                                 ")");
    }
    check(code, "login");
}

void SmsLogin::close() {
    if (handle_ != 0) {
        KelSms_Logout(handle_);
        // Zeroed so a second close, such as the destructor's, logs out only once.
        handle_ = 0;
    }
}

Channel channelOf(Args& args) {
    Channel c;
    c.id = args.value("--id").value_or("");
    c.type = args.value("--dev-type").value_or("");
    c.addr = args.value("--dev-addr").value_or("");
    c.user = args.value("--dev-user").value_or("");
    c.passw = args.value("--dev-pass").value_or("");
    c.chan = args.value("--chan").value_or("");
    // Only --dev-type, --dev-addr or --chan mark the device form; --dev-user and --dev-pass alone
    // do not. Exactly one form must be present, so neither or both is a usage error.
    const bool device = !c.type.empty() || !c.addr.empty() || !c.chan.empty();
    if (c.byId() == device) {
        throw UsageError("name the channel either with --id or with --dev-type, --dev-addr and --chan");
    }
    return c;
}

int32_t numberOf(Args& args, const std::string& name, bool required) {
    // When the option is absent and not required, the result is 0.
    const auto n = args.number(name, INT32_MIN, INT32_MAX);
    if (!n) {
        if (required) {
            throw UsageError(name + " is required");
        }
        return 0;
    }
    return static_cast<int32_t>(*n);
}

long long runSeconds(Args& args) {
    // Without --seconds the run is bounded only by kMaxSeconds.
    return args.number("--seconds", 1, kMaxSeconds).value_or(kMaxSeconds);
}

}  // namespace ovctl
