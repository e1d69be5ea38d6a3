#include "Script.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace {

struct LineError {
    std::string reason;
};

ScriptMessage ReadLine(const std::string& text, std::int64_t previousFrame) {
    nlohmann::json line;
    try {
        line = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw LineError{std::string("not valid JSON (") + e.what() + ")"};
    }
    if (!line.is_object()) throw LineError{"a line must be a JSON object"};
    for (const auto& [key, value] : line.items())
        if (key != "frame" && key != "object" && key != "method" && key != "arg")
            throw LineError{"unknown key \"" + key + "\" (a line has frame, object, method and arg)"};

    ScriptMessage message;
    auto text_of = [&](const char* key, bool required) -> std::string {
        auto it = line.find(key);
        if (it == line.end()) {
            if (required) throw LineError{std::string("\"") + key + "\" is missing"};
            return {};
        }
        if (!it->is_string()) throw LineError{std::string("\"") + key + "\" must be a string"};
        return it->get<std::string>();
    };
    message.object = text_of("object", true);
    message.method = text_of("method", true);
    message.arg = text_of("arg", false);
    if (message.object.empty()) throw LineError{"\"object\" must name a scene object"};
    if (message.method.empty()) throw LineError{"\"method\" must name a method"};

    if (auto it = line.find("frame"); it != line.end()) {
        const bool integer = it->is_number_integer() &&
                             (!it->is_number_unsigned() ||
                              it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        if (!integer || it->get<std::int64_t>() < 1) throw LineError{"\"frame\" must be a whole number of at least 1"};
        message.frame = it->get<std::int64_t>();
        if (message.frame < previousFrame)
            throw LineError{"frame " + std::to_string(message.frame) + " comes before frame " +
                            std::to_string(previousFrame) + " of an earlier line"};
    } else {
        message.frame = previousFrame + 1;
    }
    return message;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r") == std::string::npos; }

} // namespace

ScriptResult ReadScript(std::istream& in) {
    ScriptResult result;
    std::string text;
    std::size_t number = 0;
    std::int64_t previousFrame = 0;
    while (std::getline(in, text)) {
        ++number;
        if (IsBlank(text)) continue;
        try {
            result.messages.push_back(ReadLine(text, previousFrame));
            previousFrame = result.messages.back().frame;
        } catch (const LineError& e) {
            result.messages.clear();
            result.errorLine = number;
            result.error = e.reason;
            return result;
        }
    }
    return result;
}
