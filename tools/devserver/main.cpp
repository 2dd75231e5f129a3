// korvane-devserver: the development gym server.
//   korvane-devserver --config devserver.ini --db devserver.sqlite [--port 8787]
//   korvane-devserver hash-password        (reads the password from stdin)
#include "dev_config.h"
#include "dev_server.h"

#include <pthread.h>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>

using namespace korvane::devserver;

namespace {

// Returns 2, so main can end with "return usage()"; failures after the arguments are read return 1
// instead.
int usage()
{
    std::cerr << "usage: korvane-devserver --config FILE --db FILE [--port N] [--host 127.0.0.1]\n"
                 "       korvane-devserver hash-password < password\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Handled before the option loop, which would answer this lone word with the usage text.
    if (argc >= 2 && std::strcmp(argv[1], "hash-password") == 0) {
        std::string password;
        // Reads only the first line and drops its newline, so the hash does not cover the newline
        // that echo adds.
        std::getline(std::cin, password);
        if (password.empty()) return usage();
        std::cout << hashPassword(password) << std::endl;
        return 0;
    }

    std::string configPath = "devserver.ini";
    std::string dbPath = "korvane-devserver.sqlite";
    std::string host = "127.0.0.1";
    // A negative port means none was given, and the configuration's port takes its place once
    // loaded.
    int port = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option needs a value, so a last word without one ends here, whatever it is: "--db x
        // --port" stops at "--port".
        if (i + 1 >= argc) return usage();
        if (arg == "--config")
            configPath = argv[++i];
        else if (arg == "--db")
            dbPath = argv[++i];
        else if (arg == "--port")
            port = std::atoi(argv[++i]);
        else if (arg == "--host")
            host = argv[++i];
        else
            return usage();
    }

    // Signals are taken by one thread so the server stops cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit this mask, so it is set before any are started; a thread left unblocked
    // could take SIGINT and end the process by the default action.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        DevConfig config = loadConfig(configPath);
        if (port < 0) port = config.port;
        DevServer server(config, dbPath);
        server.setLogSink([](const std::string& line) { std::cerr << "devserver: " << line << std::endl; });
        if (!isLoopbackHost(host)) {
            std::cerr << "devserver: cannot listen on " << host << " (loopback hosts only)\n";
            return 1;
        }
        const int bound = server.bind(host, port);
        if (bound < 0) {
            std::cerr << "devserver: " << host << ":" << port
                      << " is already in use (another korvane-devserver?); stop it or pass another --port\n";
            return 1;
        }
        // Takes the signal set by copy and the server by reference. It waits for one signal only;
        // later ones stay blocked.
        std::thread waiter([&server, signals] {
            int sig = 0;
            sigwait(&signals, &sig);
            server.stop();
        });
        // Detached because a join would hang if listen() returned without a signal.
        waiter.detach();
        std::cout << "korvane-devserver listening on http://" << host << ":" << bound << std::endl;
        server.listen();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "devserver: " << e.what() << "\n";
        return 1;
    }
}
