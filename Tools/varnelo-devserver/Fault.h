#pragma once

#include <string>

namespace VarneloDevServer {

// A fault the stand-in injects into the answers of matching requests.
struct Fault {
    enum class Kind {
        Respond,  // answer with `status`, `body` and `contentType` instead
        Truncate, // the real answer, cut in half, then the connection closes
        Slow,     // the real answer in `chunks` pieces, `delayMs` apart
        Drop,     // close the connection without any answer
    };

    Kind kind = Kind::Respond;
    std::string method; // "" matches every method
    std::string path;   // exact path without query; "" matches every path
    int status = 500;
    std::string body;
    std::string contentType = "application/problem+json";
    int chunks = 10;
    int delayMs = 50;
    int times = 1; // how many requests it applies to; -1 until cleared
};

} // namespace VarneloDevServer
