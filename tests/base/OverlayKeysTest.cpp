#include "base/OverlayKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

TEST(OverlayKeys, ConversionsOfAFormat) {
    struct Case {
        const char* format;
        const char* conversions;
    };
    const Case cases[] = {
        {"Cannot open the serial port COM%d (%s).", "%d%s"},
        {"100%% sure", ""},
        {"+Bank %2d{(%%CallSheet:GI_Sheet_Mch_%s,Bank %d,%d,%d)}", "%d%s%d%d%d"},
        {"%-5.2f and %ld", "%f%l"},   // length modifiers stay, so "%ld" never passes for "%d"
        {"width from an argument %*d", "%*"},
        {"ends in %", "%"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(overlay::Conversions(c.format), c.conversions) << c.format;
}

TEST(OverlayKeys, ComposedSectionsAreKnown) {
    EXPECT_TRUE(overlay::IsKnownKey("GI_Sys_AppTitle"));
    EXPECT_TRUE(overlay::IsKnownKey("GI_Menu_Main_Body"));
    EXPECT_TRUE(overlay::IsKnownKey("GI_Sheet_CloneInfo_Style"));
    EXPECT_TRUE(overlay::IsKnownKey("CellModel_iQp"));
    EXPECT_TRUE(overlay::IsKnownKey("GI_Sheet_Sel_Mch_Nar_Cells"));
    EXPECT_FALSE(overlay::IsKnownKey("GI_Menu_Main_Cells"));
    EXPECT_FALSE(overlay::IsKnownKey("GI_Sys_AppTitle_Style"));
    EXPECT_FALSE(overlay::IsKnownKey("GI_Nothing"));
}

// The contents of the double-quoted literals of a source text (character
// literals such as '"' are stepped over).
std::vector<std::string> StringLiterals(const std::string& source) {
    std::vector<std::string> out;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\'') {
            // '"', '\\' and the like: skip to the closing quote.
            size_t j = i + 1;
            if (j < source.size() && source[j] == '\\') ++j;
            ++j;
            if (j < source.size() && source[j] == '\'') i = j;
            continue;
        }
        if (c != '"') continue;
        std::string lit;
        size_t j = i + 1;
        for (; j < source.size() && source[j] != '"'; ++j) {
            if (source[j] == '\\' && j + 1 < source.size()) lit.push_back(source[j++]);
            lit.push_back(source[j]);
        }
        out.push_back(std::move(lit));
        i = j;
    }
    return out;
}

// Every "GI_" key written in the program's sources is in the list that lint
// proves the overlay against; a key prefix that code composes from ("..._")
// must start a listed key. A new look-up that is not listed fails here.
TEST(OverlayKeys, EveryKeyTheSourcesNameIsListed) {
    namespace fs = std::filesystem;
    std::vector<std::string> keys;
    for (const auto& k : overlay::ProgramKeys()) keys.emplace_back(k.key);
    for (const auto& l : overlay::ChoiceLists()) keys.emplace_back(l.key);
    const std::regex key("GI_[A-Za-z0-9_]*");
    int seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KTR3300_SOURCE_DIR) / "src")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // String literals are found by hand: a regular expression over a long
        // literal recurses once per character and overflows the stack.
        for (const std::string& lit : StringLiterals(text.str())) {
            for (std::sregex_iterator k(lit.begin(), lit.end(), key), end; k != end; ++k) {
                const std::string name = k->str();
                ++seen;
                const bool prefix = name.back() == '_';
                bool listed = overlay::IsKnownKey(name);
                for (size_t i = 0; prefix && !listed && i < keys.size(); ++i) listed = keys[i].rfind(name, 0) == 0;
                EXPECT_TRUE(listed) << entry.path().filename() << ": '" << name << "' is not in base/OverlayKeys";
            }
        }
    }
    EXPECT_GT(seen, 20);
}

}  // namespace
