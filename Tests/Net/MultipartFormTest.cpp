/*
 * Checks the multipart writer at three points: the random boundary, the exact bytes of a
 * serialized body, and the handling of input that cannot go in unchanged. Parts are added to a
 * form in order, Serialize frames them with the boundary passed in, and ContentType has to be
 * given the same boundary for a receiver to split the body.
 */
#include "Engine/Net/MultipartForm.h"

#include <gtest/gtest.h>

#include <set>

using Engine::MultipartForm;

TEST(MultipartForm, BoundariesAreFortyLettersOrDigitsAndFresh) {
    std::set<std::string> seen;
    std::set<char> letters;
    for (int i = 0; i < 200; ++i) {
        std::string b = MultipartForm::GenerateBoundary();
        ASSERT_EQ(b.size(), 40u);
        for (char c : b) {
            // isalnum is undefined for a negative char, hence the cast.
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << b;
            letters.insert(c);
        }
        seen.insert(b);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(letters.size(), 62u) << "8000 draws reach every one of the 62 characters";
}

TEST(MultipartForm, SerializesSectionsInOrder) {
    std::vector<std::uint8_t> payload{0x00, 0x01, 0xff};
    MultipartForm form;
    form.AddFile("file", "avatar.vrm", "application/octet-stream", payload);
    form.AddText("itemType", "prop", "text/plain; encoding=utf-8");
    auto body = form.Serialize("B0undary");
    // The payload starts with a zero byte, so its string needs the explicit length 3; built from
    // the bare literal it would be empty.
    std::string expected = "--B0undary\r\n"
                           "Content-Disposition: form-data; name=\"file\"; filename=\"avatar.vrm\"\r\n"
                           "Content-Type: application/octet-stream\r\n"
                           "\r\n" +
                           std::string("\x00\x01\xff", 3) +
                           "\r\n"
                           "--B0undary\r\n"
                           "Content-Disposition: form-data; name=\"itemType\"\r\n"
                           "Content-Type: text/plain; encoding=utf-8\r\n"
                           "\r\n"
                           "prop\r\n"
                           "--B0undary--\r\n";
    EXPECT_EQ(std::string(body.begin(), body.end()), expected);
    EXPECT_EQ(MultipartForm::ContentType("B0undary"), "multipart/form-data; boundary=\"B0undary\"");
}

TEST(MultipartForm, RefusesEmptyFilesAndEscapesNames) {
    MultipartForm form;
    EXPECT_THROW(form.AddFile("file", "x", "application/octet-stream", {}), std::invalid_argument);
    std::vector<std::uint8_t> one{1};
    // The quote becomes %22 and the CR LF pair %0D%0A, so the name can neither close its quotes
    // nor start a header line; the colon and the space stay.
    form.AddFile("file", "a\"b\r\nX-Injected: 1.vrm", "application/octet-stream", one);
    auto body = form.Serialize("b");
    std::string text(body.begin(), body.end());
    EXPECT_NE(text.find("filename=\"a%22b%0D%0AX-Injected: 1.vrm\""), std::string::npos) << text;
}
