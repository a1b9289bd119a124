#include "TeachCommand.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

#include <httplib.h>

#include "../Commands.h"
#include "GuardedServer.h"
#include "Server.h"
#include "Session.h"
#include "Token.h"

namespace edgetriangle::tool {

int RunTeach(const TeachOptions& options)
{
    std::vector<std::string> sources;
    if (!ExpandSources(options.sources, sources)) return 2;
    CCalibration calibration;
    if (!options.calibration.empty()) {
        std::string problem;
        if (!calibration.Load(options.calibration, problem)) {
            std::cerr << "edgetriangle: " << options.calibration << ": cannot read the calibration: " << problem << "\n";
            return 2;
        }
    }
    teach::Session session;
    std::string error;
    if (!options.calibration.empty()) session.SetCalibration(options.calibration, calibration);
    if (!session.Open({options.model, options.recipe, sources}, error)) {
        std::cerr << "edgetriangle: " << error << "\n";
        return 2;
    }
    const std::string token = teach::NewToken();
    if (token.empty()) {
        std::cerr << "edgetriangle: cannot read the system's random source for the access token\n";
        return 2;
    }

    // Interrupts are taken by one thread that stops the server; the server's
    // threads inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    teach::GuardedServer server;
    // Small answers go out at once: without it every call waits on the
    // peer's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                       : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0) {
        std::cerr << "edgetriangle: cannot listen on " << options.host << " port " << options.port << "\n";
        return 2;
    }
    teach::Serve(server, session, token, teach::AllowedHosts(options.host, port));
    if (options.host != "127.0.0.1" && options.host != "localhost" && options.host != "::1")
        std::cerr << "edgetriangle: warning: listening on " << options.host
                  << ", not only on this machine: anyone who has the address and the token can change and save "
                     "the recipe\n";

    for (std::size_t i = 0; i < sources.size(); ++i) std::cout << "image " << i << ": " << sources[i] << "\n";
    const std::string shown = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    const std::string address = (options.host == "0.0.0.0" || options.host == "::") ? "127.0.0.1" : shown;
    std::cout << "http://" << address << ":" << port << "/?token=" << token << std::endl;

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    const bool served = server.listen_after_bind();
    // The stopper may still wait when the server ended on its own.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 2;
}

}  // namespace edgetriangle::tool
