#include "host/tunectl/serve_command.h"

#include <iostream>
#include <thread>

#include "host/common/stop_signals.h"
#include "host/tunectl/serve_routes.h"
#include "host/tunectl/serve_token.h"
#include "httplib.h"

namespace {

// Every stream holds a thread while it lasts: room for the pollers and streams a page and its tools open.
constexpr size_t kServerThreads = 192;

}  // namespace

int ServeCommand(ToolContext& context) {
    ServeContext ctx(context);
    const ListenAddress& listen = context.listen;
    const auto token = NewSessionToken();
    if (!token) {
        std::cerr << "tunectl: cannot read the system's random generator for the session token\n";
        return kExitUsage;
    }
    ctx.token = *token;
    ctx.catalogue = DescribeRegisteredItems();

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    server.set_payload_max_length(kMaxCapsuleBody);
    server.set_keep_alive_timeout(2);
    server.set_keep_alive_max_count(1000);
    RegisterRoutes(server, ctx);
    int port = listen.port;
    if (port == 0) port = server.bind_to_any_port(listen.host);
    else if (!server.bind_to_port(listen.host, port)) port = -1;
    if (port <= 0) {
        std::cerr << "tunectl: cannot listen on " << listen.host << ":" << listen.port << "\n";
        return kExitUsage;
    }
    ctx.authority = listen.host + ":" + std::to_string(port);
    ctx.origin = "http://" + ctx.authority;
    std::cout << ctx.origin << "/?token=" << ctx.token << std::endl;

    std::atomic<bool> serverDone{false};
    std::thread serving([&server, &serverDone] {
        server.listen_after_bind();
        serverDone = true;
    });
    // This thread loaded the plug-in and keeps it: it runs every request's work on the board.
    ctx.worker.RunQueue([] { return host::StopSignal() == 0; });
    ctx.stopping = true;
    // The requests under way still get their answers, and an update runs to its end. A stop asked
    // before the server thread began to listen would be lost, and the library takes it only once:
    // it is asked as soon as the server runs.
    bool stopAsked = false;
    ctx.worker.RunQueue([&] {
        if (!stopAsked && server.is_running()) {
            server.stop();
            stopAsked = true;
        }
        return !serverDone || ctx.updating;
    });
    serving.join();
    std::cerr << "tunectl: stopped by " << host::SignalName(host::StopSignal()) << "; the console is closed\n";
    return kExitOk;
}
