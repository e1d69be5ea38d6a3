#pragma once

#include <string>
#include <string_view>

namespace Host::Jni {

// Java strings are UTF-16; the engine's text is UTF-8. JNI's own "UTF" calls use a modified
// UTF-8 that differs for characters beyond the BMP and for NUL, so text crosses as UTF-16.
// A byte or unit that is not valid becomes U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace Host::Jni
