/*
 * Damages definition text on purpose, drawing every choice from one seeded generator so the same
 * seed always gives the same damage. MutateLine applies one random edit, and its counted overload
 * repeats it. RandomLine builds a line from scratch. MutateFile works on whole lines through
 * SplitLines, uses MutateLine for edits inside a line, then joins the lines again.
 */
#include "support/MarkupMutator.h"

namespace {
// Single bytes are drawn from this set; "sizeof kMarkup - 1" leaves out the terminating NUL.
const char kMarkup[] = "|{}()[]<>^~-_WHB+STK!%@\\$.:=#,;\"\t ";
const char* const kPieces[] = {
    "{",          "}",          "(",          ")",           "[",         "]",          "|",
    "\\",         "\\(",        "\\(@ch0)",   "\\(@ch9+99999999999)",     "@ch",        "@ch1++",
    "(@ch3=",     "@ch12",      "[@ch0]",     "[@ch",        "%",         "%CT_Mch.",   "%CL_Mch_No",
    "%.",         "%CT_Bogus.CL_Null",        "%CL_Nope",    ":",         "$",          "($",
    "($Basic)",   "($Ed)",      "($Nope)",    "(Font=",      "(Font=,,,%99999999999,,,)",
    "(Font=,,,-2147483648,%-2147483647,,)",   "(Font=ANSI_CHARSET,\xE3\x81,clRed,%0,%1,fsBold+,fpFixed,x,y)",
    "(Color=",    "(Color=clRed)",            "(ImageIndex=99999999999999)",          "(Flag9=1)",
    "(Flag0=",    "(PopupMenu=)",             "!",          "!!S",        "#",          "\r",
    "99999999999999999999",   "-2147483648", "2147483647",  "4294967296",  "-0",        "+-5",
    "\xE3\x81",   "\x81",       "\xF0\x9F\x98",             "\xC3",       "\xE2\x82\xAC", "\xFF\xFE",
    "(@ch0++)",   "(@ch9++)",   "(@ch5=2147483647)",        "(@ch5=-2147483648)",       "[2147483647]",
    "\\(@ch5+2147483647)",      "(Font=,,,,99999999999,,)", "(Font=,,,%-99999999,%99999999,,)",
    "\\N",        "\\_",        "\\|",        "\\{",        "\\n\\n\\n",
};
}  // namespace

std::string MarkupMutator::MutateLine(std::string line) {
    // The insert position runs from 0 to size inclusive, so an insertion can also land after the
    // last byte.
    const size_t pos = line.empty() ? 0 : Below(line.size() + 1);
    switch (Below(9)) {
        case 0:  // delete a run of bytes
            // erase clamps the count at the end of the string, so a run of 1-4 bytes starting near
            // the end removes only what is left.
            if (!line.empty()) line.erase(Below(line.size()), 1 + Below(4));
            break;
        case 1:  // duplicate a run of bytes
            if (!line.empty()) {
                const size_t at = Below(line.size());
                line.insert(at, line.substr(at, 1 + Below(8)));
            }
            break;
        case 2:  // swap two bytes
            // Both indices are drawn independently and can be equal, in which case the swap
            // changes nothing.
            if (line.size() >= 2) std::swap(line[Below(line.size())], line[Below(line.size())]);
            break;
        case 3:  // a mark-up character
            line.insert(pos, 1, kMarkup[Below(sizeof kMarkup - 1)]);
            break;
        case 4:
        case 5:  // a piece: brackets, references, names, numbers, broken UTF-8
            line.insert(pos, kPieces[Below(sizeof kPieces / sizeof kPieces[0])]);
            break;
        case 6:  // a byte of any value (NUL excepted: lines are C texts in the array store)
            line.insert(pos, 1, static_cast<char>(1 + Below(255)));
            break;
        case 7:  // the line cut short
            // When pos equals the size, nothing is cut.
            line.resize(pos);
            break;
        case 8: {  // very long: a part repeated past the line limit of the store
            const std::string part = line.empty() ? std::string("|") : line.substr(Below(line.size()), 1 + Below(40));
            // The part is repeated until the length reaches the target, so the inserted run is
            // between 2000 and 10998 + part length - 1 bytes long.
            const size_t target = 2000 + Below(9000);
            std::string longer;
            while (longer.size() < target) longer += part;
            line.insert(pos, longer);
            break;
        }
    }
    return line;
}

std::string MarkupMutator::MutateLine(std::string line, int maxSteps) {
    // maxSteps must be at least 1, because Below needs n > 0; a maxSteps of 3 gives 1, 2 or 3
    // steps.
    const int steps = 1 + static_cast<int>(Below(static_cast<size_t>(maxSteps)));
    for (int i = 0; i < steps; ++i) line = MutateLine(std::move(line));
    return line;
}

std::string MarkupMutator::RandomLine() {
    std::string line;
    // Between 0 and 23 parts, so the result can be empty.
    const size_t parts = Below(24);
    for (size_t i = 0; i < parts; ++i) {
        switch (Below(4)) {
            case 0: line.push_back(kMarkup[Below(sizeof kMarkup - 1)]); break;
            case 1: line += kPieces[Below(sizeof kPieces / sizeof kPieces[0])]; break;
            // Casting the 32-bit output to int can give negative numbers such as "-123".
            case 2: line += std::to_string(static_cast<int>(rng_())); break;
            default: line.push_back(static_cast<char>('a' + Below(26))); break;
        }
    }
    return line;
}

// "a\n\nb\n" gives {"a", "", "b"}: a final newline adds no empty line, and empty text gives no
// lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) lf = text.size();
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

std::string MarkupMutator::MutateFile(const std::string& file, int steps) {
    std::vector<std::string> lines = SplitLines(file);
    bool crlf = false;
    size_t cutAt = std::string::npos;
    // Once every line has been deleted, the remaining steps are skipped.
    for (int s = 0; s < steps && !lines.empty(); ++s) {
        const size_t i = Below(lines.size());
        switch (Below(8)) {
            case 0: lines.erase(lines.begin() + static_cast<long>(i)); break;
            case 1: lines.insert(lines.begin() + static_cast<long>(i), lines[Below(lines.size())]); break;
            case 2: std::swap(lines[i], lines[Below(lines.size())]); break;
            case 3:  // a header loses its "#", or a body line becomes one
                if (!lines[i].empty() && lines[i][0] == '#') lines[i].erase(0, 1);
                else lines[i].insert(0, "#");
                break;
            case 4: crlf = !crlf; break;
            // The cut point is drawn against the original file's size and applied to the rebuilt
            // text; a point past its end leaves it whole.
            case 5: cutAt = Below(file.size()); break;
            default: lines[i] = MutateLine(lines[i], 3); break;
        }
    }
    std::string out;
    // All line ends come out the same, either LF or CRLF, and the last line always gets one even
    // if the input's last line had none.
    for (const auto& l : lines) out += l + (crlf ? "\r\n" : "\n");
    if (cutAt < out.size()) out.resize(cutAt);
    return out;
}
