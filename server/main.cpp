// zelvane-resetd: the reset service. Reads its configuration, checks that
// it can reach the directory as its service account, and serves operators
// until SIGTERM or SIGINT.
//
//   zelvane-resetd [--config FILE] [--check]
//
// --check reads and checks the configuration, the certificate and the
// service account's login, then exits (0 when all is well).

#include <fcntl.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "server/core/AuditLog.h"
#include "server/core/Config.h"
#include "server/core/LdapDirectory.h"
#include "server/core/Listener.h"
#include "server/core/ResetService.h"
#include "server/core/TlsServerContext.h"

namespace {

constexpr char kDefaultConfig[] = "/etc/zelvane-resetd/zelvane-resetd.conf";

int stopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a handler; the pipe wakes every waiting poll.
    [[maybe_unused]] const ssize_t ignored = ::write(stopPipe[1], &byte, 1);
}

int Usage() {
    std::cerr << "usage: zelvane-resetd [--config FILE] [--check]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zelvane::server;
    std::string configPath = kDefaultConfig;
    bool checkOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--config" && i + 1 < argc) {
            configPath = argv[++i];
        } else if (argument == "--check") {
            checkOnly = true;
        } else {
            return Usage();
        }
    }

    try {
        const DaemonConfig config = LoadConfig(configPath);
        DirectorySettings settings;
        settings.uris = config.uris;
        settings.caFile = config.caFile;
        settings.startTls = config.startTls;
        settings.timeoutSeconds = config.timeoutSeconds;
        settings.serviceDn = config.serviceDn;
        settings.servicePassword = Secret(ReadServicePassword(config.servicePasswordFile));
        settings.connections = config.connections;
        settings.kind = config.kind;
        settings.userClass = config.userClass;

        std::string error;
        SslContextPtr context = MakeServerContext(config.certificateFile, config.keyFile, &error);
        if (!context) {
            std::cerr << "zelvane-resetd: " << error << "\n";
            return 1;
        }
        LdapDirectory directory(std::move(settings));
        const DirectoryResult probe = directory.Probe();
        if (!probe.Ok()) {
            // A directory that is away now may come back; a refused service
            // login will not mend itself.
            std::cerr << "zelvane-resetd: the service account cannot log in to the directory: "
                      << probe.diagnostic << "\n";
            if (probe.outcome != DirectoryOutcome::kUnreachable || checkOnly) return 1;
        }
        if (checkOnly) {
            std::cout << "zelvane-resetd: " << configPath << " is usable\n";
            return 0;
        }

        AuditLog audit(config.auditFile);
        ResetService service(config, directory, audit);
        Listener listener(config.listenAddress, config.port);

        if (::pipe2(stopPipe, O_CLOEXEC) != 0) {
            std::cerr << "zelvane-resetd: " << std::strerror(errno) << "\n";
            return 1;
        }
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        signal(SIGPIPE, SIG_IGN);

        std::cerr << "zelvane-resetd: listening on " << config.listenAddress << ":"
                  << listener.Port() << std::endl;
        ConnectionTimeouts timeouts;
        timeouts.idle = std::chrono::seconds(config.idleTimeoutSeconds);
        timeouts.read = std::chrono::seconds(config.readTimeoutSeconds);
        listener.Run(context.get(), service, timeouts, config.maxConnections, stopPipe[0]);
        std::cerr << "zelvane-resetd: stopped" << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "zelvane-resetd: " << failure.what() << "\n";
        return 1;
    }
}
