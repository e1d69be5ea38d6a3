#pragma once

// Test programs of a cross build run under an emulator (CMake's cross-compiling emulator):
// the programs they start need it as well, and every time limit stretches by the slowdown.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace StageTest {

// Whether this build's programs run under an emulator.
inline constexpr bool Emulated = std::string_view(STAGE_TEST_EMULATOR).size() > 0;

// How many times longer than natively a test may take (1 without emulation).
inline constexpr int TimeScale = STAGE_TEST_TIME_SCALE;

template <class Rep, class Period> constexpr auto Scaled(std::chrono::duration<Rep, Period> limit) {
    return limit * TimeScale;
}

// `argv` of a program of this build, led by the emulator's command when there is one.
inline std::vector<std::string> WithEmulator(std::vector<std::string> argv) {
    std::vector<std::string> command;
    std::string_view emulator = STAGE_TEST_EMULATOR; // a CMake list
    while (!emulator.empty()) {
        const auto end = emulator.find(';');
        command.emplace_back(emulator.substr(0, end));
        emulator = end == std::string_view::npos ? std::string_view{} : emulator.substr(end + 1);
    }
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// The same as one shell word list, for std::system.
inline std::string ShellCommand(const std::vector<std::string>& argv) {
    std::string text;
    for (const auto& word : WithEmulator(argv)) {
        if (!text.empty()) text += ' ';
        text += '\'';
        for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += '\'';
    }
    return text;
}

} // namespace StageTest
