// Writes the built-in sample avatar (a VRM 0.x file, or with --vrm1 the same avatar as a VRM
// 1.0 file) and stage backdrops. The output depends
// only on the arguments, byte for byte, so build outputs and test expectations stay stable.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "AvatarBuilder.h"
#include "Background.h"
#include "GlbWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: make-sample-avatar OUT.vrm [--large] [--vrm1]\n"
                         "       make-sample-avatar --background OUT.png [WxH]   (default 720x1280)\n");
    return 2;
}

bool ParseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        size_t used = 0;
        width = std::stoi(text.substr(0, x), &used);
        if (used != x) return false;
        height = std::stoi(text.substr(x + 1), &used);
        if (used != text.size() - x - 1) return false;
    } catch (const std::exception&) {
        return false;
    }
    return width > 0 && height > 0 && width <= 8192 && height <= 8192;
}

// Written next to the target and renamed, so a failed run never leaves a truncated file that
// the build would take for up to date.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::string partial = path + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) throw std::runtime_error("cannot write " + partial);
    }
    std::filesystem::rename(partial, path);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "--background") {
            int width = 720, height = 1280;
            if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && !ParseSize(args[2], width, height)))
                return Usage();
            WriteFile(args[1], SampleAvatar::PaintBackground(width, height).EncodePng());
            return 0;
        }
        if (args.empty() || args.size() > 3 || args[0].rfind("--", 0) == 0) return Usage();
        SampleAvatar::AvatarOptions options;
        SampleAvatar::Format format = SampleAvatar::Format::Vrm0;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--large") options = {.detail = 3, .textureScale = 4, .extraTargets = 40};
            else if (args[i] == "--vrm1") format = SampleAvatar::Format::Vrm1;
            else return Usage();
        }
        WriteFile(args[0], SampleAvatar::WriteGlb(SampleAvatar::BuildAvatar(options), format));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-avatar: %s\n", e.what());
        return 1;
    }
}
