/*
 * Serves the console's HTTP API: handlers check a request, do the work that touches the board as a
 * job on ctx.worker, and answer in JSON or as an event stream. Run hands back the job's result, so
 * a handler waits for it and may lend the job its locals by reference. The sample cache in ctx is
 * used here only inside jobs and relies on their running one at a time. RegisterRoutes ties the
 * handlers to their paths and puts the guard in front of them. ctx must outlive the server, its
 * streams and a running update.
 */
#include "host/tunectl/serve_routes.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/common/numbers.h"
#include "host/tunectl/serve_guard.h"
#include "host/tunectl/sensors_view.h"
#include "host/tunectl/settings_profile.h"
#include "host/tunectl/web_assets.h"
#include "httplib.h"

namespace {

using Json = nlohmann::ordered_json;
using httplib::Request;
using httplib::Response;

constexpr int64_t kMinPeriodMs = 250, kMaxPeriodMs = 60000, kDefaultPeriodMs = 1000;

bool Succeeded(int32_t status) { return status == STATUS_OK || status == (STATUS_OK | STATUS_DEFAULT); }

void JsonAnswer(Response& res, const Json& j, int status = 200) {
    res.status = status;
    res.set_content(j.dump(), "application/json");
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    // Both calls fill this local tm, so request threads do not share the static buffer of gmtime.
    // Their arguments come in opposite order.
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The item an id of the path names, or none (answered 404).
const ItemCatalogueEntry* ItemOfPath(const ServeContext& ctx, const Request& req, Response& res) {
    uint32_t id = 0;
    const std::string text = req.matches[1];
    // A text that does not parse and an unregistered id get the same 404. The answer is already
    // filled when null is returned, so callers just return.
    if (!host::ParseU32(text, id) || ctx.Find(id) == nullptr) {
        ErrorAnswer(res, 404, "no registered item " + text);
        return nullptr;
    }
    return ctx.Find(id);
}

bool RefuseWhileUpdating(const ServeContext& ctx, Response& res) {
    if (!ctx.updating) return false;
    ErrorAnswer(res, 409, "a firmware update is running; try again when it has finished");
    return true;
}

// Bodies sent without a length are bounded once read.
bool RefuseLargeBody(const Request& req, Response& res, size_t limit) {
    // A body of exactly the limit passes. The connection need not be closed, since the body has
    // been read by now.
    if (req.body.size() <= limit) return false;
    ErrorAnswer(res, 413, "the body is larger than " + std::to_string(limit) + " bytes");
    return true;
}

void ServeAsset(const Request& req, Response& res) {
    const std::string path = req.path == "/" ? "/index.html" : req.path;
    for (const WebAsset& a : WebAssets()) {
        if (a.path != path) continue;
        res.set_content(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size(), std::string(a.contentType).c_str());
        return;
    }
    ErrorAnswer(res, 404, "no such file " + req.path);
}

// A failed save adds a field to the answer but leaves the HTTP status alone.
void SaveOrSay(ServeContext& ctx, Json& answer) {
    if (std::string error; !ctx.SaveState(error))
        answer["state_error"] = "cannot save the board state: " + error;
}

// --- items ---

void GetItems(ServeContext& ctx, const Request&, Response& res) {
    const Json all = ctx.worker.Run([] {
        Json items = Json::array();
        NemloEntry entry;
        for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) items.push_back(ItemRecord(ReadItem(entry), &entry));
        return items;
    });
    JsonAnswer(res, {{"items", all}});
}

void GetItem(ServeContext& ctx, const Request& req, Response& res) {
    const ItemCatalogueEntry* e = ItemOfPath(ctx, req, res);
    if (e == nullptr) return;
    if (req.has_param("group")) {
        int group = 0;
        if (const auto error = ReadGroupQuery(req.get_param_value("group"), e->described, group)) {
            ErrorAnswer(res, error->status, error->reason);
            return;
        }
        // No entry is passed, so the record describes this one group and has no "groups" list;
        // "group_read" tells which group it is.
        Json record = ctx.worker.Run([e, group] { return ItemRecord(ReadGroup(e->entry, group)); });
        record["group_read"] = group;
        JsonAnswer(res, record);
        return;
    }
    JsonAnswer(res, ctx.worker.Run([e] { return ItemRecord(ReadItem(e->entry), &e->entry); }));
}

void SetItem(ServeContext& ctx, const Request& req, Response& res) {
    if (RefuseWhileUpdating(ctx, res) || RefuseLargeBody(req, res, kMaxRequestBody)) return;
    const ItemCatalogueEntry* e = ItemOfPath(ctx, req, res);
    if (e == nullptr) return;
    SetRequest set;
    if (const auto error = ReadSetRequest(req.body, e->described, set)) {
        ErrorAnswer(res, error->status, error->reason);
        return;
    }
    const Json answer = ctx.worker.Run([&ctx, e, &set] {
        // As tunectl set: the ratio group protocol where the item has groups, every group read back.
        const SetResult result = RunSet(set);
        // Read back in the same job as the set, so the record shows what the item holds
        // afterwards, even when the set failed.
        const ItemView after = ReadItem(e->entry);
        Json j;
        j["item"] = ItemRecord(after, &e->entry);
        j["status"] = result.status;
        j["ok"] = result.Succeeded();
        std::string warning;
        for (const std::string& w : result.warnings) warning += (warning.empty() ? "" : "; ") + w;
        // This test looks at the status alone, while "ok" and the HTTP status follow
        // result.Succeeded(). The failure text goes in front and the gathered warnings follow it.
        if (!Succeeded(result.status))
            warning = "the set failed (" + StatusText(result.status) + "); the item now " + ReadBackText(after) +
                      (warning.empty() ? "" : "; " + warning);
        j["warning"] = warning.empty() ? Json(nullptr) : Json(warning);
        SaveOrSay(ctx, j);
        return j;
    });
    JsonAnswer(res, answer, answer["ok"].get<bool>() ? 200 : 500);
}

// --- sensors ---

void GetSensors(ServeContext& ctx, const Request&, Response& res) {
    JsonAnswer(res, ctx.worker.Run([] { return SensorsDocument(); }));
}

// One event per tick of the period on the server's clock, so the streams of one period share a
// sample; the first at once.
void StreamSensors(ServeContext& ctx, const Request& req, Response& res) {
    int64_t period = kDefaultPeriodMs;
    if (req.has_param("period_ms")) {
        int64_t given = 0;
        if (!host::ParseInteger(req.get_param_value("period_ms"), kMinPeriodMs, kMaxPeriodMs, given)) {
            ErrorAnswer(res, 422, "period_ms must be a number of " + std::to_string(kMinPeriodMs) + " to " +
                                      std::to_string(kMaxPeriodMs));
            return;
        }
        period = given;
    }
    // The provider is called again for each event, so the next due tick lives in shared storage;
    // -1 means nothing has been sent. After a sample it becomes the next multiple of the period:
    // at 3100 ms with a period of 1000 that is 4000, so ticks missed by a slow read are skipped.
    auto next = std::make_shared<int64_t>(-1);
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider("text/event-stream", [&ctx, period, next](size_t, httplib::DataSink& sink) {
        using namespace std::chrono;
        const auto sinceStart = [&ctx] { return duration_cast<milliseconds>(steady_clock::now() - ctx.started).count(); };
        // The first tick is rounded down and so is already due: 2340 ms with a period of 1000
        // gives 2000, and the wait below is passed over.
        int64_t tick = *next < 0 ? sinceStart() / period * period : *next;
        while (!ctx.stopping && sinceStart() < tick) {
            if (!sink.is_writable()) return false;
            // Sleeps last about 100 ms at most, so a shutdown or a closed connection is noticed
            // soon even with a period of a minute.
            std::this_thread::sleep_for(milliseconds(std::min<int64_t>(100, tick - sinceStart())));
        }
        if (ctx.stopping) {
            sink.done();
            return true;
        }
        const std::string data = ctx.worker.Run([&ctx, tick] {
            // The first stream to reach a tick takes the sample and others reuse its text. The key
            // is the tick alone, so at 2000 ms streams with periods of 500 and 1000 can share it
            // too.
            if (ctx.sampleTick != tick) {
                ctx.sampleText = SensorsDocument().dump();
                ctx.sampleTick = tick;
            }
            return ctx.sampleText;
        });
        *next = (sinceStart() / period + 1) * period;
        const std::string event = ServerSentEvent("sample", data);
        return sink.write(event.data(), event.size());
    });
}

// --- profiles ---

Json PhysicalOf(const ItemCatalogueEntry* e, const Json& value) {
    if (e == nullptr || !value.is_number_integer()) return nullptr;
    // Only the value of the start-up description is replaced, so no item is read again to put old
    // and new values into words.
    ItemView view = e->described;
    view.value = value.get<int32_t>();
    const auto text = PhysicalText(view);
    return text ? Json(*text) : Json(nullptr);
}

void GetProfile(ServeContext& ctx, const Request&, Response& res) {
    JsonAnswer(res, ctx.worker.Run([] { return CurrentProfile().doc; }));
}

void PostProfile(ServeContext& ctx, const Request& req, Response& res) {
    if (RefuseWhileUpdating(ctx, res) || RefuseLargeBody(req, res, kMaxRequestBody)) return;
    // Without the parameter this is a real run. A bare ?dry_run gives an empty text, which is
    // refused rather than taken for either.
    const std::string dry = req.has_param("dry_run") ? req.get_param_value("dry_run") : "0";
    if (dry != "0" && dry != "1" && dry != "true" && dry != "false") {
        ErrorAnswer(res, 400, "dry_run must be 1 or 0");
        return;
    }
    const bool dryRun = dry == "1" || dry == "true";
    const nlohmann::json doc = nlohmann::json::parse(req.body, nullptr, false);
    if (doc.is_discarded()) {
        ErrorAnswer(res, 400, "the body is not valid JSON");
        return;
    }
    int status = 200;
    const Json answer = ctx.worker.Run([&ctx, &doc, dryRun, &status] {
        const ProfileRun run = RunProfile(doc, OP_STORE | OP_APPLY, dryRun);
        Json j;
        j["dry_run"] = dryRun;
        // One error is enough to refuse the profile with 422; "changes" is then present but empty.
        // status belongs to the handler, which reads it once Run has returned.
        if (!run.errors.empty()) {
            status = 422;
            j["error"] = "the profile is refused whole; nothing was set";
            j["status"] = status;
            j["changes"] = Json::array();
            j["refused"] = Json::array();
            for (const auto& e : run.errors) j["refused"].push_back({{"id", e.id}, {"reason", e.text}});
            return j;
        }
        j["changes"] = Json::array();
        j["results"] = Json::array();
        for (const auto& c : run.changes) {
            uint32_t id = 0;
            host::ParseU32(c["id"].get<std::string>(), id);
            const ItemCatalogueEntry* e = ctx.Find(id);
            Json change = {{"id", c["id"]}, {"name", c["name"]}, {"from", c["from"]}, {"to", c["to"]},
                           {"from_physical", PhysicalOf(e, c["from"])}, {"to_physical", PhysicalOf(e, c["to"])}};
            j["changes"].push_back(change);
            if (!dryRun)
                j["results"].push_back({{"id", c["id"]},
                                        {"status", c["status"]},
                                        {"ok", Succeeded(c["status"].get<int32_t>())},
                                        {"now", c.contains("now") ? c["now"] : Json(nullptr)}});
        }
        j["refused"] = Json::array();
        j["failed"] = run.failed;
        j["not_held"] = run.notHeld;
        j["skipped"] = run.skipped;
        if (!dryRun) {
            // Items that failed or were not held turn the answer into 500; skipped ones do not.
            // The changes and results stay in the body, and the state is saved either way.
            if (!run.failed.empty() || !run.notHeld.empty()) status = 500;
            SaveOrSay(ctx, j);
        }
        return j;
    });
    JsonAnswer(res, answer, status);
}

// --- firmware ---

void FirmwareInfo(ServeContext& ctx, const Request&, Response& res) {
    const Json info = ctx.worker.Run([&ctx] { return ctx.firmware.Info(); });
    JsonAnswer(res, info, info.contains("error") ? 500 : 200);
}

void FirmwareCheck(ServeContext& ctx, const Request& req, Response& res) {
    if (RefuseWhileUpdating(ctx, res) || RefuseLargeBody(req, res, kMaxCapsuleBody)) return;
    // The job moves these bytes into Check, so capsule must not be used after it.
    std::vector<uint8_t> capsule(req.body.begin(), req.body.end());
    int status = 200;
    const Json answer = ctx.worker.Run([&ctx, &capsule, &status] { return ctx.firmware.Check(std::move(capsule), status); });
    JsonAnswer(res, answer, status);
}

void FirmwareUpdate(ServeContext& ctx, const Request& req, Response& res) {
    if (RefuseLargeBody(req, res, kMaxRequestBody)) return;
    const nlohmann::json doc = nlohmann::json::parse(req.body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        ErrorAnswer(res, 400, "the body must be a JSON object {\"capsule_id\": ...}");
        return;
    }
    for (const auto& [key, value] : doc.items())
        if (key != "capsule_id") {
            ErrorAnswer(res, 400, "unknown field \"" + key + "\"");
            return;
        }
    if (!doc.contains("capsule_id") || !doc["capsule_id"].is_string()) {
        ErrorAnswer(res, 400, "\"capsule_id\" must be the text a check answered");
        return;
    }
    const std::string id = doc["capsule_id"].get<std::string>();
    if (!ctx.worker.Run([&ctx, &id] { return ctx.firmware.HasCapsule(id); })) {
        ErrorAnswer(res, 404, "no checked capsule " + id + "; check it first");
        return;
    }
    // exchange sets the flag and gives its old value in one step: of two requests at the same
    // moment one gets false and goes on, the other gets true and 409. The checks that can refuse
    // come before it, since from here only the update thread clears the flag.
    if (ctx.updating.exchange(true)) {
        ErrorAnswer(res, 409, "a firmware update is running already");
        return;
    }
    // Shared by the update thread and the stream, so it lives on when the client leaves and the
    // stream's copy goes.
    auto events = std::make_shared<EventChannel>();
    // The update runs on the worker whether or not anyone still listens: a flash run is never cut.
    std::thread([&ctx, events] {
        ctx.worker.Run([&ctx, events] {
            // The board's records are kept beside its state, as romflash update keeps them.
            std::optional<romflash::RecordBackup> backup;
            // A backup needs a state file to lie beside. Whether that file exists is asked now,
            // before SaveOrSay further down can create it.
            if (!ctx.tool.options.common.stateFile.empty())
                backup.emplace(romflash::RecordCopyBeside(ctx.tool.state.Path()), !std::filesystem::exists(ctx.tool.state.Path()));
            Json result = ctx.firmware.Update(*events, backup ? &*backup : nullptr);
            SaveOrSay(ctx, result);
            // Commit is tried only when the state was saved; after a state_error the backup is
            // left uncommitted. A failed commit is reported beside the update's result.
            if (std::string error; backup && !result.contains("state_error") && !backup->Commit(error))
                result["backup_error"] = error;
            if (backup) result["notes"] = backup->TakeNotes();
            events->Push(ServerSentEvent("result", result.dump()));
            events->Close();
            return 0;
        });
        // Cleared after the job has returned, so writes stay refused until the save has been tried
        // and the result is queued.
        ctx.updating = false;
    }).detach();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider("text/event-stream", [events](size_t, httplib::DataSink& sink) {
        std::string event;
        // Waits at most 200 ms for an event. With none, the answer is whether the client is still
        // there: true has the provider called again, false ends this stream while the update runs
        // on.
        switch (events->Take(event, std::chrono::milliseconds(200))) {
        case EventChannel::Taken::Event: return sink.write(event.data(), event.size());
        case EventChannel::Taken::Nothing: return sink.is_writable();
        case EventChannel::Taken::Closed: sink.done(); return true;
        }
        return false;
    });
}

// --- stats ---

void GetStats(ServeContext& ctx, const Request&, Response& res) {
    JsonAnswer(res, ctx.worker.Run([&ctx] {
        ctx.tool.cost.MarkDone();
        return ctx.tool.cost.Json();
    }));
}

}  // namespace

// Samples the sensors on each call, so it belongs inside a worker job; both handlers above call it
// there.
nlohmann::ordered_json SensorsDocument() {
    // The same readings, limits and alarms as `tunectl --json sensors`.
    return {{"time", UtcNow()}, {"readings", SensorJson(SampleSensors())}};
}

void RegisterRoutes(httplib::Server& server, ServeContext& ctx) {
    using Handler = void (*)(ServeContext&, const Request&, Response&);
    const auto bind = [&ctx](Handler h) { return [&ctx, h](const Request& req, Response& res) { h(ctx, req, res); }; };
    server.Get("/api/items", bind(GetItems));
    // The pattern captures one path part without a slash, which ItemOfPath reads as matches[1];
    // for /api/items/12 it is "12".
    server.Get(R"(/api/items/([^/]+))", bind(GetItem));
    server.Post(R"(/api/items/([^/]+))", bind(SetItem));
    server.Get("/api/sensors", bind(GetSensors));
    server.Get("/api/sensors/stream", bind(StreamSensors));
    server.Get("/api/profile", bind(GetProfile));
    server.Post("/api/profile", bind(PostProfile));
    server.Get("/api/firmware/info", bind(FirmwareInfo));
    server.Post("/api/firmware/check", bind(FirmwareCheck));
    server.Post("/api/firmware/update", bind(FirmwareUpdate));
    server.Get("/api/stats", bind(GetStats));
    server.set_pre_routing_handler([&ctx](const Request& req, Response& res) {
        // The guard covers the page's files as well as the API, and Handled stops the routing once
        // it has answered. This handler runs before the body is read, so a request can be refused
        // without taking it in.
        if (RefuseRequest(ctx, req, res)) return httplib::Server::HandlerResponse::Handled;
        // The page's files: anything outside the API.
        if ((req.method == "GET" || req.method == "HEAD") && req.path.rfind("/api/", 0) != 0) {
            ServeAsset(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A path or method the API does not have.
    server.set_error_handler([](const Request& req, Response& res) {
        // The server calls this for error answers from the handlers too; those have a body already
        // and must keep it.
        if (!res.body.empty()) return;
        ErrorAnswer(res, res.status, res.status == 404 ? "no such path " + req.path : httplib::detail::status_message(res.status));
    });
}
