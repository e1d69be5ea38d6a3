#pragma once

#include <string>
#include <utility>
#include <vector>

namespace VarneloDevServer {

// One request as it arrived on the wire.
struct RecordedRequest {
    std::string method;
    std::string target; // path and query exactly as sent
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers; // in the order sent
    std::string body;                                         // as sent

    std::string RequestLine() const { return method + " " + target + " " + version; }
    // Header names in the order sent.
    std::vector<std::string> HeaderNames() const;
    // The first header of that name (case-insensitive), or "" and `found` false.
    std::string Header(const std::string& name, bool* found = nullptr) const;
    std::string Path() const { return target.substr(0, target.find('?')); }
};

// Parses the head of a request: request line and header lines up to the empty line.
RecordedRequest ParseRequestHead(const std::string& head);

} // namespace VarneloDevServer
