/*
 * Converts between JSON and C++ records with one pair of templates. Read and Write choose a branch
 * by type at compile time and call themselves for the contents of optionals, vectors and records,
 * whose fields come from JsonFields(). FromJson parses text and passes it to Read, and ToJson
 * dumps what Write builds. Errors pass outwards through the nested reads, and each level puts its
 * key or index in front.
 */
#pragma once

// The engine's JSON object mapper for plain records. A record lists its fields once:
//
//   struct SerializableQuaternion {
//       float x = 0, y = 0, z = 0, w = 0;
//       static constexpr auto JsonFields() {
//           return std::make_tuple(Engine::JsonField("x", &SerializableQuaternion::x), ...);
//       }
//   };
//
// Reading: an absent key keeps the field's default, an unknown key is ignored, numbers use JSON
// syntax (independent of the locale), null keeps the default. A value of the wrong type throws
// JsonError naming the key.

#include "Engine/Json/JsonValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Engine {

template <class Record, class Member> struct JsonFieldDef {
    // A view, so the key text must outlive the entry; a string literal does.
    std::string_view key;
    Member Record::*member;
};

// Deduces both types from the member pointer, so JsonFields() need not spell them out.
template <class Record, class Member>
constexpr JsonFieldDef<Record, Member> JsonField(std::string_view key, Member Record::*member) {
    return {key, member};
}

// Checks just that T::JsonFields() can be called, not what it returns.
template <class T>
concept JsonRecord = requires {
    T::JsonFields();
};

namespace JsonMapper {

template <class T> void Read(const JsonValue& v, T& out);

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace detail

template <class T> void Read(const JsonValue& v, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        out = v.AsBool();
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        out = static_cast<T>(v.AsDouble());
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        out = v.AsInt32();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        out = v.AsInt64();
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = v.AsString();
    } else if constexpr (std::is_same_v<T, JsonValue>) {
        out = v;
    } else if constexpr (detail::IsOptional<T>::value) {
        // Reached for a top-level value or an array item. A null record field returns before this
        // and keeps its default, so it does not reset an optional.
        if (v.IsNull()) {
            out.reset();
        } else {
            typename T::value_type inner{};
            Read(v, inner);
            out = std::move(inner);
        }
    } else if constexpr (detail::IsVector<T>::value) {
        if (!v.IsArray()) throw JsonError("expected an array");
        // The array replaces default contents instead of adding to them. If an item fails, out
        // keeps the items read before it.
        out.clear();
        out.reserve(v.Size());
        for (std::size_t i = 0; i < v.Size(); ++i) {
            // Null is not skipped here as it is for fields: [1, null] read into 32-bit integers
            // throws "[1]: expected an integer".
            typename T::value_type item{};
            try {
                Read(v.At(i), item);
            } catch (const JsonError& e) {
                // Prefixes build a path: a number as the name in the second element of "items"
                // gives "items: [1]: name: expected a string".
                throw JsonError("[" + std::to_string(i) + "]: " + e.what());
            }
            out.push_back(std::move(item));
        }
    } else if constexpr (JsonRecord<T>) {
        if (!v.IsObject()) throw JsonError("expected an object");
        std::apply(
            [&](const auto&... field) {
                (
                    [&] {
                        auto member = v.Get(field.key);
                        // Leaves this field's lambda only; the fold goes on with the next field.
                        if (!member || member->IsNull()) return;
                        try {
                            Read(*member, out.*(field.member));
                        } catch (const JsonError& e) {
                            throw JsonError(std::string(field.key) + ": " + e.what());
                        }
                    }(),
                    ...);
            },
            T::JsonFields());
    } else {
        // The condition depends on T, so it fails to compile only when this branch is instantiated
        // for an unsupported type.
        static_assert(sizeof(T) == 0, "type not supported by the JSON mapper");
    }
}

template <class T> JsonValue Write(const T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, JsonValue>) {
        return JsonValue(value);
    } else if constexpr (detail::IsOptional<T>::value) {
        // An empty optional is written as null, so its key still appears in the object.
        return value ? Write(*value) : JsonValue::Null();
    } else if constexpr (detail::IsVector<T>::value) {
        JsonValue array = JsonValue::MakeArray();
        for (const auto& item : value) array.Push(Write(item));
        return array;
    } else if constexpr (JsonRecord<T>) {
        JsonValue object = JsonValue::MakeObject();
        // Writes each listed field, including those that still hold their defaults.
        std::apply([&](const auto&... field) { (object.Set(field.key, Write(value.*(field.member))), ...); },
                   T::JsonFields());
        return object;
    } else {
        static_assert(sizeof(T) == 0, "type not supported by the JSON mapper");
    }
}

// Parses text into a fresh record. Throws JsonError for text that is not valid JSON.
template <class T> T FromJson(std::string_view text) {
    // Value-initialised first, so fields absent from the text keep their defaults. The text "null"
    // is no empty record: Read throws "expected an object".
    T record{};
    Read(JsonValue::Parse(text), record);
    return record;
}

template <class T> std::string ToJson(const T& record) { return Write(record).Dump(); }

} // namespace JsonMapper
} // namespace Engine
