/*
 * Implements JsonValue on top of nlohmann::json. Each value points to a Node, which shares
 * ownership of a whole document and marks one place in it. Get and At return new Nodes over the
 * same document, so changes through them reach it, while Set and Push copy the given value in. The
 * As methods check the type first and throw JsonError on a mismatch.
 */
#include "Engine/Json/JsonValue.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace Engine {

// A view into a shared document: children share the root, so lookups never copy subtrees.
struct JsonValue::Node {
    // Keeps the document alive while a view into it exists. Must stay declared before at, which
    // the first constructor initialises from it.
    std::shared_ptr<nlohmann::json> root;
    // Not owned. Pushing to an array can move its elements, so views obtained from At must not be
    // used after that.
    nlohmann::json* at;
    explicit Node(nlohmann::json j = nullptr) : root(std::make_shared<nlohmann::json>(std::move(j))), at(root.get()) {}
    Node(std::shared_ptr<nlohmann::json> r, nlohmann::json* a) : root(std::move(r)), at(a) {}
    nlohmann::json& Json() const { return *at; }
};

JsonValue::JsonValue() : node_(std::make_shared<Node>()) {}
JsonValue::~JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
// A moved-from value has no node, and the methods dereference node_ unchecked, so only assign to
// it or destroy it.
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::JsonValue(std::shared_ptr<Node> node) : node_(std::move(node)) {}

namespace {
// Parentheses matter: nlohmann can read a braced single value as a one-element array.
template <class V> auto MakeNode(V&& v) { return nlohmann::json(std::forward<V>(v)); }

// The double nearest to the float's shortest text, so 0.1f is written "0.1", not
// "0.10000000149011612"; it still reads back as the same float.
double ShortestDouble(float v) {
    char text[32];
    // Without a precision argument, to_chars gives the shortest text that reads back as the same
    // float. It adds no terminator, so written.ptr marks the end.
    auto written = std::to_chars(text, text + sizeof text, v);
    double d = v;
    std::from_chars(text, written.ptr, d);
    return d;
}
} // namespace

JsonValue JsonValue::Parse(std::string_view text) {
    try {
        return JsonValue(std::make_shared<Node>(nlohmann::json::parse(text.begin(), text.end())));
    } catch (const nlohmann::json::exception& e) {
        // Translated so that callers need to catch JsonError only.
        throw JsonError(std::string("invalid JSON: ") + e.what());
    }
}

JsonValue JsonValue::MakeObject() { return JsonValue(std::make_shared<Node>(nlohmann::json::object())); }
JsonValue JsonValue::MakeArray() { return JsonValue(std::make_shared<Node>(nlohmann::json::array())); }
JsonValue JsonValue::Null() { return JsonValue(); }
JsonValue::JsonValue(bool v) : node_(std::make_shared<Node>(MakeNode(v))) {}
JsonValue::JsonValue(int v) : node_(std::make_shared<Node>(MakeNode(v))) {}
JsonValue::JsonValue(std::int64_t v) : node_(std::make_shared<Node>(MakeNode(v))) {}
JsonValue::JsonValue(std::uint64_t v) : node_(std::make_shared<Node>(MakeNode(v))) {}
// JSON has no form for NaN or infinity, so these become null, which a record read treats as "keep
// the default".
JsonValue::JsonValue(float v)
    : node_(std::make_shared<Node>(std::isfinite(v) ? MakeNode(ShortestDouble(v)) : nlohmann::json())) {}
JsonValue::JsonValue(double v) : node_(std::make_shared<Node>(std::isfinite(v) ? MakeNode(v) : nlohmann::json())) {}
// Without this overload a string literal would convert to bool, since that is a standard
// conversion and string_view needs a user-defined one.
JsonValue::JsonValue(const char* v) : node_(std::make_shared<Node>(MakeNode(std::string(v)))) {}
JsonValue::JsonValue(std::string_view v) : node_(std::make_shared<Node>(MakeNode(std::string(v)))) {}
JsonValue::JsonValue(const std::string& v) : node_(std::make_shared<Node>(MakeNode(v))) {}

bool JsonValue::IsNull() const { return node_->Json().is_null(); }
bool JsonValue::IsObject() const { return node_->Json().is_object(); }
bool JsonValue::IsArray() const { return node_->Json().is_array(); }
bool JsonValue::IsNumber() const { return node_->Json().is_number(); }
// False for 3.0, although AsInt64 accepts it.
bool JsonValue::IsInteger() const { return node_->Json().is_number_integer(); }
bool JsonValue::IsString() const { return node_->Json().is_string(); }
bool JsonValue::IsBool() const { return node_->Json().is_boolean(); }

std::optional<JsonValue> JsonValue::Get(std::string_view key) const {
    if (!node_->Json().is_object()) return std::nullopt;
    auto it = node_->Json().find(key);
    if (it == node_->Json().end()) return std::nullopt;
    return JsonValue(std::make_shared<Node>(node_->root, &*it));
}

// nlohmann's default object is an ordered map, so keys come out sorted, not in document order.
// Other node types give an empty list.
std::vector<std::string> JsonValue::Keys() const {
    std::vector<std::string> keys;
    if (node_->Json().is_object())
        for (auto it = node_->Json().begin(); it != node_->Json().end(); ++it) keys.push_back(it.key());
    return keys;
}

std::size_t JsonValue::Size() const {
    // nlohmann reports size 1 for a string or number; here those count as 0.
    return node_->Json().is_array() || node_->Json().is_object() ? node_->Json().size() : 0;
}

JsonValue JsonValue::At(std::size_t index) const {
    // The bounds check must come first: nlohmann's non-const operator[] would grow the array with
    // nulls up to the index.
    if (!node_->Json().is_array() || index >= node_->Json().size()) throw JsonError("array index out of range");
    return JsonValue(std::make_shared<Node>(node_->root, &node_->Json()[index]));
}

double JsonValue::AsDouble() const {
    if (!node_->Json().is_number()) throw JsonError("expected a number");
    return node_->Json().get<double>();
}

float JsonValue::AsFloat() const { return static_cast<float>(AsDouble()); }

std::int64_t JsonValue::AsInt64() const {
    const auto& j = node_->Json();
    if (j.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so 9223372036854775808 would wrap
        // to a negative number without this test.
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw JsonError("integer out of range");
        return j.get<std::int64_t>();
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // Whole floats pass: 1e3 gives 1000, while 2.5 throws. The bound sits just under 2^63,
        // about 9.223e18, beyond which the cast would be undefined.
        if (std::trunc(d) == d && std::abs(d) < 9.2e18) return static_cast<std::int64_t>(d);
        throw JsonError("expected an integer");
    }
    throw JsonError("expected an integer");
}

std::int32_t JsonValue::AsInt32() const {
    std::int64_t v = AsInt64();
    // Checked before narrowing: 3000000000 fits 64 bits but throws here.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw JsonError("integer out of 32-bit range");
    return static_cast<std::int32_t>(v);
}

bool JsonValue::AsBool() const {
    if (!node_->Json().is_boolean()) throw JsonError("expected true or false");
    return node_->Json().get<bool>();
}

std::string JsonValue::AsString() const {
    if (!node_->Json().is_string()) throw JsonError("expected a string");
    return node_->Json().get<std::string>();
}

JsonValue& JsonValue::Set(std::string_view key, JsonValue value) {
    // A null node becomes an object on its first Set, so a default-constructed value can start a
    // build.
    if (node_->Json().is_null()) node_->Json() = nlohmann::json::object();
    if (!node_->Json().is_object()) throw JsonError("not an object");
    // Copies the content, so later changes to value do not show up here. An existing key is
    // overwritten.
    node_->Json()[std::string(key)] = *value.node_->at;
    return *this;
}

JsonValue& JsonValue::Push(JsonValue value) {
    // As in Set, a null node takes the container type it needs.
    if (node_->Json().is_null()) node_->Json() = nlohmann::json::array();
    if (!node_->Json().is_array()) throw JsonError("not an array");
    node_->Json().push_back(*value.node_->at);
    return *this;
}

std::string JsonValue::Dump() const {
    // An indent of -1 puts everything on one line, and false leaves non-ASCII characters
    // unescaped. With replace, invalid UTF-8 becomes U+FFFD instead of making dump throw.
    return node_->Json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Engine
