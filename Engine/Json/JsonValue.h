#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON document node. Copies share the node; the parser stays out of this header.
class JsonValue {
public:
    JsonValue(); // null
    ~JsonValue();
    JsonValue(const JsonValue&);
    JsonValue& operator=(const JsonValue&);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(JsonValue&&) noexcept;

    // JSON syntax, independent of the locale. Throws JsonError with the parser's reason.
    static JsonValue Parse(std::string_view text);

    static JsonValue MakeObject();
    static JsonValue MakeArray();
    static JsonValue Null();
    JsonValue(bool v);
    JsonValue(int v);
    JsonValue(std::int64_t v);
    JsonValue(std::uint64_t v);
    JsonValue(float v);
    JsonValue(double v);
    JsonValue(const char* v);
    JsonValue(std::string_view v);
    JsonValue(const std::string& v);

    bool IsNull() const;
    bool IsObject() const;
    bool IsArray() const;
    bool IsNumber() const;
    bool IsInteger() const;
    bool IsString() const;
    bool IsBool() const;

    // Members of an object; absent keys give nullopt (also when this is not an object).
    std::optional<JsonValue> Get(std::string_view key) const;
    std::vector<std::string> Keys() const;
    std::size_t Size() const;
    JsonValue At(std::size_t index) const;

    // Throw JsonError when the node has another type.
    double AsDouble() const;
    float AsFloat() const;
    std::int64_t AsInt64() const;
    std::int32_t AsInt32() const;
    bool AsBool() const;
    std::string AsString() const;

    // Builders for objects and arrays.
    JsonValue& Set(std::string_view key, JsonValue value);
    JsonValue& Push(JsonValue value);

    // Compact text; floats are written in their shortest round-trip form.
    std::string Dump() const;

private:
    struct Node;
    explicit JsonValue(std::shared_ptr<Node> node);
    std::shared_ptr<Node> node_;
};

} // namespace Engine
