/*
 * Wraps route handlers so that a queued fault can replace, cut short or slow down their answer.
 * Each request passing through Add first asks ServiceState for a matching fault; without one the
 * handler runs untouched. Truncate and Slow let the handler finish and then hand its answer to
 * Reshape, which swaps in a content provider that httplib calls after the handler has returned.
 * AddFallbacks has to come after the other routes, because httplib takes the first pattern that
 * matches.
 */
#include "Tools/varnelo-devserver/RouteTable.h"

#include "Tools/varnelo-devserver/Responses.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace VarneloDevServer {

namespace {

// The answer already made (a body or a content provider), sent in pieces or cut short.
void Reshape(httplib::Response& res, const Fault& fault) {
    httplib::ContentProvider inner = res.content_provider_;
    std::size_t length = res.content_length_;
    if (!inner) {
        // The provider runs after this function has returned and std::function may copy it, so the
        // body moves into shared ownership.
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        length = body->size();
        inner = [body](size_t offset, size_t size, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, std::min(size, body->size() - offset));
        };
    }
    std::string type = res.get_header_value("Content-Type");
    if (fault.kind == Fault::Kind::Truncate) {
        // Headers still announce the full length. With 5 bytes, half is 2: offsets 0 and 1 go out,
        // and the call at offset 2 returns false.
        std::size_t half = length / 2;
        res.set_content_provider(length, type, [inner, half](size_t offset, size_t size, httplib::DataSink& sink) {
            if (offset >= half) return false; // the connection closes short of the announced length
            return inner(offset, std::min(size, half - offset), sink);
        });
        return;
    }
    // Rounds up so that the pieces do not exceed the requested count: 10 bytes in 3 chunks gives
    // (10 + 2) / 3 = 4, sent as 4, 4 and 2.
    std::size_t chunk = std::max<std::size_t>(1, (length + static_cast<std::size_t>(fault.chunks) - 1) /
                                                     static_cast<std::size_t>(std::max(1, fault.chunks)));
    int delay = fault.delayMs;
    res.set_content_provider(length, type, [inner, chunk, delay](size_t offset, size_t size, httplib::DataSink& sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        return inner(offset, std::min(size, chunk), sink);
    });
}

} // namespace

void RouteTable::Add(const std::string& method, const std::string& pattern, RecordingServer::Handler handler) {
    // The lambda keeps `this`, so the table must outlive the server's use of its routes.
    server_.Route(method, pattern, [this, method, handler](const httplib::Request& req, httplib::Response& res) {
        // Taking the fault uses up one of its turns, even if the handler then fails. Drop and
        // Respond skip the handler, so the request changes no state; Truncate and Slow run it with
        // all its effects.
        auto fault = state_.TakeFault(method, req.path);
        if (!fault) return handler(req, res);
        switch (fault->kind) {
        case Fault::Kind::Drop: RecordingServer::DropConnection(); return;
        case Fault::Kind::Respond:
            res.status = fault->status;
            res.set_content(fault->body, fault->contentType);
            return;
        case Fault::Kind::Truncate:
        case Fault::Kind::Slow:
            handler(req, res);
            // An answer without a body has nothing to split. Truncate becomes a dropped
            // connection, and Slow sends it without delay.
            if (res.body.empty() && !res.content_provider_) {
                if (fault->kind == Fault::Kind::Truncate) RecordingServer::DropConnection();
                return;
            }
            Reshape(res, *fault);
            return;
        }
    });
}

void RouteTable::AddFallbacks() {
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        Add(method, ".*", [](const httplib::Request& req, httplib::Response& res) {
            ProblemDetails(res, 404, "Not Found", "No endpoint " + req.method + " " + req.path);
        });
}

} // namespace VarneloDevServer
