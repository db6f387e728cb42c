// The web console's API and its files, registered on the HTTP server.
#pragma once
#include "host/tunectl/serve_context.h"

namespace httplib {
class Server;
}

void RegisterRoutes(httplib::Server& server, ServeContext& ctx);
// The sensors document of one sample: {"time", "readings": [...]}; on the worker.
nlohmann::ordered_json SensorsDocument();
