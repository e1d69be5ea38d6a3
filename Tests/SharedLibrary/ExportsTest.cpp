/*
 * Checks the built shared library from outside, first as a file and then loaded.
 * DefinedDynamicSymbols parses the ELF dynamic symbol table, and the first test holds the names it
 * finds against allowed prefixes and a list of required functions. The second test loads the
 * library and calls a function it looks up by name.
 */
#include "Host/StageApi.h"

#include <dlfcn.h>
#include <elf.h>
#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The names the library defines in its dynamic symbol table (what a host can link against).
std::vector<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A path that can't be opened reads as zero bytes, so it ends here in an exception and not in
    // an empty list.
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error("not a 64-bit ELF file: " + path);
    auto at = [&](std::size_t offset, std::size_t size) {
        // Subtracting only after the first check keeps a huge offset from wrapping round, as
        // offset + size could.
        if (offset > bytes.size() || size > bytes.size() - offset) throw std::runtime_error("truncated ELF file");
        return bytes.data() + offset;
    };
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        std::memcpy(&section, at(header.e_shoff + i * header.e_shentsize, sizeof section), sizeof section);
        if (section.sh_type != SHT_DYNSYM) continue;
        Elf64_Shdr strings;
        // For a symbol table, sh_link is the index of the section that holds its names.
        std::memcpy(&strings, at(header.e_shoff + section.sh_link * header.e_shentsize, sizeof strings),
                    sizeof strings);
        // Entry 0 is the reserved null symbol: a 240-byte table of 24-byte entries has 10, and 1
        // to 9 are read.
        for (std::size_t s = 1; s < section.sh_size / sizeof(Elf64_Sym); ++s) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, at(section.sh_offset + s * sizeof(Elf64_Sym), sizeof symbol), sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
            names.emplace_back(at(strings.sh_offset + symbol.st_name, 1));
        }
    }
    return names;
}

TEST(SharedLibrary, ExportsTheCInterfaceAndTheJniEntryPointsOnly) {
    const std::vector<std::string> symbols = DefinedDynamicSymbols(STAGE_LIBRARY);
    ASSERT_FALSE(symbols.empty());
    for (const std::string& name : symbols)
        EXPECT_TRUE(name.rfind("stage_", 0) == 0 || name.rfind("JNI_", 0) == 0 || name.rfind("Java_", 0) == 0)
            << name << " leaves the library";
    for (const char* name :
         {"stage_config_init", "stage_create", "stage_set_bridge", "stage_set_display", "stage_set_url_opener",
          "stage_send_message", "stage_run_frame", "stage_destroy", "stage_set_log_handler", "stage_version"})
        EXPECT_THAT(symbols, ::testing::Contains(name));
}

TEST(SharedLibrary, LoadsAndTellsItsVersion) {
    // RTLD_NOW resolves undefined symbols at once, so a missing dependency fails here and not at a
    // later call.
    void* library = dlopen(STAGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Version = const char* (*)();
    auto version = reinterpret_cast<Version>(dlsym(library, "stage_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), STAGE_VERSION);
    // The version text may live inside the library, so it has to be compared before the unload.
    dlclose(library);
}

} // namespace
