/*
 * Drives the encrypted load of a running stage the way a host does, with one text message holding
 * a path, a comma and a key. Each test writes its encrypted files to a temporary directory, queues
 * the message, runs frames, and then reads the recorded host calls, the log and the avatar
 * registry. The tests separate three outcomes: a load that answers with the path, a request
 * refused with the old avatar kept, and a decrypted file that is no model, which costs the old
 * avatar. Answers are counted since the last clear of the bridge, so tests that load repeatedly
 * clear it before each request.
 */
#include "EncryptedAvatarFile.h"
#include "StageRig.h"

#include "Engine/Core/Log.h"
#include "Engine/Rendering/GraphicsDevice.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

const std::string key16 = "Q7f!kd0-Lm2xZr8w";
const std::string key24 = "p4Hs;Vq0bN-e7Yt2wRc9&uJm";
const std::string key32 = "Xk2#rT9wLq7!mZ4vBn6$hJ3sDf8@cG1p";

class EncryptedLoadTest : public ::testing::Test {
protected:
    // A skip or failed assertion here keeps the test body from running, so the bodies use `rig`
    // and `avatar` unchecked. The file is looked for first because reading an absent one throws.
    void SetUp() override {
        if (!std::filesystem::exists(StageRig::SampleAvatar()))
            GTEST_SKIP() << StageRig::SampleAvatar() << " is absent";
        rig = std::make_unique<StageRig>();
        if (!rig->stage.Graphics()) GTEST_SKIP() << "no headless graphics device";
        avatar = ReadFileBytes(StageRig::SampleAvatar());
        rig->Frames(1);
    }

    // No entry of the log may carry a key, whole or as its first half.
    void ExpectNoKeyIn(const Engine::LogCapture& log) {
        // The first half of `key32` also catches a key cut to 31 bytes and the key with swapped
        // halves, which ends with those 16 bytes.
        for (const auto& entry : log.Entries())
            for (const std::string& key : {key16, key24, key32, key32.substr(0, 16)})
                EXPECT_EQ(entry.text.find(key), std::string::npos) << entry.text;
    }

    std::unique_ptr<StageRig> rig;
    std::vector<std::uint8_t> avatar;
    TempDir dir;
};

TEST_F(EncryptedLoadTest, EachKeyLengthLoadsAndTheHostHearsThePathOnly) {
    struct Case {
        const char* name;
        std::string key;     // encrypts the file
        std::string keyText; // what the host sends after the comma
    };
    // Eight characters but 16 bytes, so it is a usable AES-128 key only if the length is counted
    // in bytes.
    const std::string twoByteKey = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"; // 8 x U+00E9
    const Case cases[] = {
        {"aes256", key32, key32},
        {"aes128", key16, key16},
        {"aes192", key24, key24},
        {"further pieces ignored", key32, key32 + ",trailing,pieces"},
        {"key bytes are UTF-8", twoByteKey, twoByteKey},
    };
    // One capture spans all the cases, so an error in any of them fails the count at the end.
    Engine::LogCapture log;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            dir.Write("avatar" + std::to_string(index++) + ".bin", EncryptAvatarFile(avatar, c.key)).string();
        // Without this, the previous case's answer would already satisfy the wait for one answer.
        rig->bridge.Clear();
        rig->Queue("Avatar", "LoadEncryptedVRMFromPath", path + "," + c.keyText);
        ASSERT_TRUE(rig->WaitForLoadAnswers(1));
        EXPECT_EQ(rig->StringArgs("onEncryptedVrmLoadedFromPath"), Strings{path});
        EXPECT_EQ(rig->LoadAnswers(), 1u);
        EXPECT_NE(rig->Registry().Avatar(), nullptr);
    }
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    ExpectNoKeyIn(log);
}

TEST_F(EncryptedLoadTest, BadRequestsLogAnErrorAndLeaveTheAvatarAlone) {
    ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
    Engine::Ref<Engine::SceneObject> current(rig->Registry().Avatar());
    const std::size_t live = rig->stage.Graphics()->LiveObjects();

    const std::string good = dir.Write("good.bin", EncryptAvatarFile(avatar, key32)).string();
    // The same 32 bytes with the halves swapped: a valid length, so the request gets as far as
    // decryption.
    const std::string otherKey = key32.substr(16) + key32.substr(0, 16);
    auto truncated = EncryptAvatarFile(avatar, key32);
    // One byte short, so the ciphertext is no longer a multiple of 16.
    truncated.pop_back();
    // Whole blocks whose last plain byte is 0: no valid padding.
    auto blocks = avatar;
    // Adds at least one zero even when the size is already whole: 40 bytes become 48, and 32 also
    // become 48. Valid padding ends in a byte from 1 to 16, never 0.
    blocks.resize((blocks.size() / 16 + 1) * 16, 0);
    auto shortFile = EncryptAvatarFile(avatar, key32);
    // One byte less than the random bytes and the IV take up.
    shortFile.resize(31);
    auto headerOnly = shortFile;
    // Growing from 31 to 32 appends a zero byte, which gives a complete header with no ciphertext
    // after it.
    headerOnly.resize(32);
    struct Case {
        const char* name;
        std::string argument;
    };
    const Case cases[] = {
        {"no comma", good + key32},
        {"key of 31 bytes", good + "," + key32.substr(0, 31)},
        {"key of 33 bytes", good + "," + key32 + "x"},
        {"empty key", good + ","},
        {"missing file", (dir.Path() / "absent.bin").string() + "," + key32},
        {"file shorter than 32 bytes", dir.Write("short.bin", shortFile).string() + "," + key32},
        {"no ciphertext", dir.Write("header.bin", headerOnly).string() + "," + key32},
        {"ciphertext not whole blocks", dir.Write("truncated.bin", truncated).string() + "," + key32},
        {"invalid padding", dir.Write("padding.bin", EncryptAvatarFileUnpadded(blocks, key32)).string() + "," + key32},
        {"another key of the right length",
         dir.Write("other-key.bin", EncryptAvatarFileRefusedBy(avatar, key32, otherKey)).string() + "," + otherKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig->bridge.Clear();
        // A fresh capture for each case, so exactly one error is expected per request.
        Engine::LogCapture log;
        rig->Queue("Avatar", "LoadEncryptedVRMFromPath", c.argument);
        // A refused request sends no answer to wait for. The wait covers the file read, and the 20
        // frames after it give a late answer or removal time to show.
        ASSERT_TRUE(rig->WaitForFileReads());
        rig->Frames(20);
        EXPECT_EQ(rig->LoadAnswers(), 0u);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
        ExpectNoKeyIn(log);
        EXPECT_TRUE(current) << "the avatar stays";
        EXPECT_EQ(rig->Registry().Avatar(), current.Get());
        // The count was taken with the avatar loaded, so an equal count means the refused request
        // neither left graphics objects behind nor released the avatar's.
        EXPECT_EQ(rig->stage.Graphics()->LiveObjects(), live);
    }
}

TEST_F(EncryptedLoadTest, PlainBytesThatAreNoGlbRemoveTheAvatarWithoutAnswer) {
    ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
    Engine::Ref<Engine::SceneObject> current(rig->Registry().Avatar());
    rig->bridge.Clear();
    // Key, length and padding are all valid here, so decryption succeeds and the load fails only
    // on the content: a GLB starts with the bytes "glTF", not 0x42.
    const std::vector<std::uint8_t> notGlb(1000, 0x42);
    const std::string path = dir.Write("junk.bin", EncryptAvatarFile(notGlb, key32)).string();
    Engine::LogCapture log;
    rig->Queue("Avatar", "LoadEncryptedVRMFromPath", path + "," + key32);
    ASSERT_TRUE(rig->WaitForFileReads());
    rig->Frames(20);
    EXPECT_EQ(rig->LoadAnswers(), 0u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
    ExpectNoKeyIn(log);
    // Unlike a refused request, this one gets far enough to remove the current avatar, so both the
    // reference and the registry must be empty.
    EXPECT_FALSE(current);
    EXPECT_EQ(rig->Registry().Avatar(), nullptr);
}

TEST_F(EncryptedLoadTest, ASupersededEncryptedLoadFailsWithItsOwnKindAndPath) {
    const std::string path = dir.Write("enc.bin", EncryptAvatarFile(avatar, key16)).string();
    rig->Queue("Avatar", "LoadEncryptedVRMFromPath", path + "," + key16);
    // Queued before any frame runs, so the second request arrives while the first is still
    // unanswered.
    rig->Queue("Avatar", "LoadVRMFromPath", StageRig::SampleAvatar().string());
    ASSERT_TRUE(rig->WaitForLoadAnswers(2));
    // Two answers have come by now; the extra frames would expose a third.
    rig->Frames(20);
    EXPECT_EQ(rig->StringArgs("onFailedToLoadEncryptedVrmFromPath"), Strings{path});
    EXPECT_EQ(rig->StringArgs("onVrmLoadedFromPath"), Strings{StageRig::SampleAvatar().string()});
    EXPECT_EQ(rig->LoadAnswers(), 2u);
}

} // namespace
