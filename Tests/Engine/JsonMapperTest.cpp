/*
 * Maps two plain structs to and from JSON text through JsonMapper, guided by the tuple of key and
 * member pairs that their static JsonFields returns. Item holds a Rotation and a vector of them,
 * so one call also exercises nested records and lists. Reading starts from the members' own
 * initializers and overwrites what the text supplies; bad input must end in a JsonError. One test
 * runs under a comma-decimal C locale, since number parsing built on the C library would follow
 * that process-wide setting.
 */
#include "Engine/Json/JsonMapper.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace Engine;

namespace {

struct Rotation {
    float x = 0, y = 0, z = 0, w = 1;
    static constexpr auto JsonFields() {
        return std::make_tuple(JsonField("x", &Rotation::x), JsonField("y", &Rotation::y), JsonField("z", &Rotation::z),
                               JsonField("w", &Rotation::w));
    }
};

// The defaults of id, count and listed differ from an empty string, zero and false, so a test can
// tell a member that was left alone from one that was cleared.
struct Item {
    std::string id = "none";
    std::int32_t count = 7;
    std::int64_t size = 0;
    double price = 0;
    bool listed = true;
    std::optional<std::string> note;
    std::vector<std::string> tags;
    Rotation pose;
    std::vector<Rotation> keys;
    static constexpr auto JsonFields() {
        return std::make_tuple(
            JsonField("id", &Item::id), JsonField("count", &Item::count), JsonField("size", &Item::size),
            JsonField("price", &Item::price), JsonField("listed", &Item::listed), JsonField("note", &Item::note),
            JsonField("tags", &Item::tags), JsonField("pose", &Item::pose), JsonField("keys", &Item::keys));
    }
};

// Switches the C locale to one with a decimal comma for one test, when the machine has one.
class CommaLocale {
public:
    CommaLocale() {
        // The returned pointer refers to storage that later setlocale calls may overwrite, so the
        // name is copied into a string before any locale is tried.
        previous_ = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"})
            if (std::setlocale(LC_ALL, name)) {
                active_ = *std::localeconv()->decimal_point == ',';
                if (active_) return;
            }
        // Reached when no candidate could be set, or when those that were set do not use a comma.
        // The second case has already changed the process locale, so it is put back here too.
        std::setlocale(LC_ALL, previous_.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool Active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

} // namespace

TEST(JsonMapper, AbsentUnknownAndNullKeepDefaults) {
    // Defaults survive member by member, also inside a nested record: count is null and stays 7,
    // while pose supplies only y and keeps w at 1.
    Item item = JsonMapper::FromJson<Item>(
        R"({"id":"a1","unknown":{"deep":[1,2]},"count":null,"pose":{"y":0.5,"extra":true},"note":null})");
    EXPECT_EQ(item.id, "a1");
    EXPECT_EQ(item.count, 7);
    EXPECT_TRUE(item.listed);
    EXPECT_FALSE(item.note.has_value());
    EXPECT_EQ(item.pose.y, 0.5f);
    EXPECT_EQ(item.pose.w, 1.0f);
    EXPECT_TRUE(item.tags.empty());

    Rotation empty = JsonMapper::FromJson<Rotation>("{}");
    EXPECT_EQ(empty.w, 1.0f);
}

TEST(JsonMapper, NumberSyntaxIsIndependentOfTheLocale) {
    CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma installed";
    Item item = JsonMapper::FromJson<Item>(
        R"({"price":1e2,"count":3,"size":12345678901,"pose":{"x":-0.5,"y":2.5E-1,"z":1,"w":-0}})");
    EXPECT_EQ(item.price, 100.0);
    EXPECT_EQ(item.size, 12345678901);
    EXPECT_EQ(item.pose.x, -0.5f);
    EXPECT_EQ(item.pose.y, 0.25f);
    EXPECT_EQ(item.pose.z, 1.0f);
    // Keys come out in alphabetical order, w before x, not in JsonFields order, and whole floats
    // keep a decimal part, as in 1.0.
    EXPECT_EQ(JsonMapper::ToJson(Rotation{0.5f, -1.25f, 0, 1}), R"({"w":1.0,"x":0.5,"y":-1.25,"z":0.0})");
    // An exponent is fine for an integer member as long as the value is whole: 1e2 reads as 100,
    // while 1.5 is refused in the mismatch test.
    EXPECT_EQ(JsonMapper::FromJson<Item>(R"({"count":1e2})").count, 100);
}

TEST(JsonMapper, TypeMismatchesNameTheKey) {
    struct Case {
        const char* text;
        const char* key;
    };
    // The value 3000000000 is a valid number but exceeds the int32 maximum of 2147483647, so it
    // must raise an error instead of wrapping. A fault inside a nested record is reported by its
    // path, "pose: x"; for a list, only the list's own key is required in the message.
    for (const Case& c : {Case{R"({"count":"3"})", "count"}, Case{R"({"count":1.5})", "count"},
                          Case{R"({"count":3000000000})", "count"}, Case{R"({"listed":1})", "listed"},
                          Case{R"({"id":5})", "id"}, Case{R"({"tags":"a"})", "tags"},
                          Case{R"({"tags":["a",2]})", "tags"}, Case{R"({"pose":{"x":"1"}})", "pose: x"},
                          Case{R"({"keys":[{"w":true}]})", "keys"}, Case{R"({"pose":[1,2,3,4]})", "pose"}}) {
        SCOPED_TRACE(c.text);
        try {
            JsonMapper::FromJson<Item>(c.text);
            ADD_FAILURE() << "no error";
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
    // Text that is cut off, has an array at the root or is empty raises the same exception type,
    // so callers need only one handler.
    EXPECT_THROW(JsonMapper::FromJson<Item>("{\"id\":"), JsonError);
    EXPECT_THROW(JsonMapper::FromJson<Item>("[1]"), JsonError);
    EXPECT_THROW(JsonMapper::FromJson<Item>(""), JsonError);
}

TEST(JsonMapper, WriteReadRoundTripWithNestedRecordsAndVectors) {
    Item item;
    item.id = "üñí \"quoted\"";
    item.count = -3;
    // This is 1099511627776, too large for 32 bits, so a narrowing step in either direction would
    // show.
    item.size = 1LL << 40;
    item.price = 0.1;
    item.listed = false;
    item.note = "n";
    item.tags = {"x", "", "z"};
    item.pose = {0.1f, 0.2f, 0.3f, 0.9f};
    item.keys = {{1, 2, 3, 4}, {-0.5f, 0, 0, 1}};
    std::string text = JsonMapper::ToJson(item);
    Item back = JsonMapper::FromJson<Item>(text);
    EXPECT_EQ(back.id, item.id);
    EXPECT_EQ(back.count, -3);
    EXPECT_EQ(back.size, item.size);
    EXPECT_EQ(back.price, 0.1);
    EXPECT_FALSE(back.listed);
    EXPECT_EQ(back.note, "n");
    EXPECT_EQ(back.tags, item.tags);
    EXPECT_EQ(back.pose.x, 0.1f);
    EXPECT_EQ(back.pose.w, 0.9f);
    ASSERT_EQ(back.keys.size(), 2u);
    EXPECT_EQ(back.keys[1].x, -0.5f);
    // Writing the copy again must give identical text, which also covers members not compared one
    // by one above, such as pose.y and the first key.
    EXPECT_EQ(JsonMapper::ToJson(back), text);
    // Floats are written as the short text people wrote, not as widened doubles.
    EXPECT_NE(text.find("\"x\":0.1,"), std::string::npos) << text;
}
