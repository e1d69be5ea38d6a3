/*
 * Turns the raw head of a request back into its parts while keeping what a parsed header map would
 * lose: the order, spelling and repetition of the headers.
 */
#include "Tools/varnelo-devserver/RecordedRequest.h"

#include <sstream>
#include <strings.h>

namespace VarneloDevServer {

std::vector<std::string> RecordedRequest::HeaderNames() const {
    std::vector<std::string> names;
    for (const auto& h : headers) names.push_back(h.first);
    return names;
}

// A header that is present but empty also returns ""; only `found` tells it from a missing one.
std::string RecordedRequest::Header(const std::string& name, bool* found) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            if (found) *found = true;
            return value;
        }
    if (found) *found = false;
    return "";
}

RecordedRequest ParseRequestHead(const std::string& head) {
    RecordedRequest request;
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    std::istringstream words(requestLine);
    words >> request.method >> request.target >> request.version;
    // Without any line break the whole text is the request line and the loop below is skipped.
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        // May step past the end after a last line without a break, which simply ends the loop.
        pos = end + 2;
        if (line.empty()) break;
        std::size_t colon = line.find(':');
        // Splits at the first colon, so "Host: a:80" gives the value "a:80". A line without a
        // colon becomes a name with an empty value.
        std::string name = line.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(value.begin());
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    return request;
}

} // namespace VarneloDevServer
