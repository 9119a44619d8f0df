/*
 * Turns the channel rows of an image into CSV text and reads such text back into an image. On
 * export, ChannelCsvLine reads one row through ChannelRecord into the ten columns of
 * kChannelCsvHeader, and ChannelCsvText joins the used rows under that header. On import,
 * ReadCsvLines loads a bounded file, SplitCsvLine splits each line, RowCells turns the fields into
 * cell inputs, and ImportChannelCsv types them through a CellTypist. It then reads the row back
 * with ChannelCsvLine and requires the result to equal the input line. Each refusal carries its
 * 1-based line number; if there is any, the whole working image is restored.
 */
#include "shell/ChannelCsv.h"

#include "base/RegularFile.h"
#include "cells/CellLabels.h"
#include "definitions/NameTables.h"
#include "radio/ChannelRecord.h"
#include "radio/CloneFileRules.h"
#include "shell/CellTyping.h"

#include <cstdio>
#include <optional>
#include <set>

// On import the first line must equal this string exactly.
const char kChannelCsvHeader[] = "row,bank,rx_hz,tx_hz,rx_tone,tx_tone,name,inhibit,tx_inhibit,scan_lists";

namespace {
// There are three forms: "off", "C" followed by the list position (e.g. "C12"), and "D" followed
// by three octal digits and N or I (e.g. code 0x13 not inverted gives "D023N").
std::string ToneText(const ToneSetting& t) {
    char buffer[16];
    if (!t.on) return "off";
    if (t.dtcs) {
        // Masking with 0x1FF keeps nine bits, so the code never needs more than three octal digits
        // (at most 777).
        std::snprintf(buffer, sizeof buffer, "D%03o%c", t.dtcsCode & 0x1FF, t.inverted ? 'I' : 'N');
    } else {
        std::snprintf(buffer, sizeof buffer, "C%d", t.ctcssIndex);
    }
    return buffer;
}

// The name in double quotes; a quote inside is doubled, and bytes that are
// not printable ASCII (user characters, control codes) are shown as '?'.
std::string QuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"')
            out += "\"\"";
        else
            out += (u >= 0x20 && u <= 0x7E) ? c : '?';
    }
    return out + "\"";
}
}  // namespace

// An unused row gives "", and both callers read that as "no line for this row".
std::string ChannelCsvLine(EepromImage& image, ModelType model, int row) {
    ChannelRecord rec(&image);
    rec.LoadRecord(ChannelKindOf(model), row);
    if (!rec.used) return {};
    // The bank column is filled only when bit 0x04 of byte 0x61 is clear; each bank then holds 16
    // rows, e.g. row 37 is in bank 2.
    const bool bankMode = !(image.GetByte(0x61) & 0x04);
    std::string lists;
    // Bit 9 stands for list 0, down to bit 0 for list 9; e.g. scanLists 0x201 gives "09".
    for (int n = 0; n < 10; ++n)
        if (rec.scanLists & (1u << (9 - n))) lists += static_cast<char>('0' + n);
    const std::string bank = bankMode ? std::to_string(row / 16) : "";
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d,%s,%d,%d,", row, bank.c_str(), rec.rxFrequency, rec.txFrequency);
    // Bit 0 of flags is written as inhibit and bit 1 as tx_inhibit.
    return numbers + ToneText(rec.rxTone) + "," + ToneText(rec.txTone) + "," + QuotedName(rec.TrimmedName()) + "," +
           std::to_string(rec.flags & 1) + "," + std::to_string((rec.flags >> 1) & 1) + "," + lists;
}

// A doubled quote inside a quoted field is one quote, e.g. 1,"a,""b""",2 gives 1 / a,"b" / 2. An
// empty line gives one empty field, and a trailing comma gives a final empty field. The result is
// false when a quote is never closed or a closing quote is followed by anything but a comma.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    size_t i = 0;
    for (;;) {
        field.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) return false;  // quote never closed
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (i < line.size() && line[i] != ',') return false;
        } else {
            while (i < line.size() && line[i] != ',') field += line[i++];
        }
        fields.push_back(field);
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

std::string ChannelCsvText(EepromImage& image, ModelType model) {
    std::string out = std::string(kChannelCsvHeader) + "\n";
    for (int row = 0; row < ChannelCountOf(model); ++row) {
        const std::string line = ChannelCsvLine(image, model, row);
        if (!line.empty()) out += line + "\n";
    }
    return out;
}

// A trailing '\r' is dropped from each line, and a last line without '\n' is kept. A line longer
// than 4096 characters, or more than 100000 lines, makes the result TooLarge and leaves no lines.
CsvRead ReadCsvLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::FILE* in = OpenRegularFileForReading(path);
    // A null file handle is reported as CannotOpen.
    if (!in) return CsvRead::CannotOpen;
    std::string line;
    bool tooLong = false;
    for (int c; (c = std::fgetc(in)) != EOF && lines.size() <= 100000;) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else if (line.size() < 4096) {
            line.push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
    }
    std::fclose(in);
    if (!line.empty()) lines.push_back(line);
    if (tooLong || lines.size() > 100000) {
        lines.clear();
        return CsvRead::TooLarge;
    }
    return CsvRead::Ok;
}

namespace {

struct TypedCell {
    CellSpec cell;
    std::string text;
    std::optional<int> choice;
};

// True only for 1 to `most` decimal digits, with no sign or spaces.
bool AllDigits(const std::string& text, size_t most) {
    return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string::npos;
}

// One CSV row as the cells it is typed into, in the order a user would
// type them (the receive frequency first: it brings an empty row to life).
bool RowCells(const std::vector<std::string>& f, int row, std::vector<TypedCell>& out, std::string& why) {
    // Every typed cell is a channel cell (CT_Mch) at index `row`.
    auto add = [&](int label, const std::string& text, std::optional<int> choice = std::nullopt) {
        TypedCell t;
        t.cell.category = ct::CT_Mch;
        t.cell.label = label;
        t.cell.index = row;
        t.text = text;
        t.choice = choice;
        out.push_back(t);
    };
    // Hz as the MHz text a user types; the codec checks range and raster.
    auto frequency = [&](const std::string& hz, const char* column, int label) {
        // For example, "145500000" is typed as "145.500000".
        if (!AllDigits(hz, 10)) {
            why = std::string(column) + " must be a frequency in Hz";
            return false;
        }
        const long long value = std::stoll(hz);
        char text[32];
        std::snprintf(text, sizeof text, "%lld.%06lld", value / 1000000, value % 1000000);
        add(label, text);
        return true;
    };
    auto tone = [&](const std::string& t, const char* column, int label) {
        if (t == "off") {
            add(label, "off");
        } else if (t.size() >= 2 && t[0] == 'C' && AllDigits(t.substr(1), 3)) {
            // "C12" is typed with choice 12, so Type picks list position 12 instead of reading the
            // text.
            add(label, t, std::stoi(t.substr(1)));  // the CTCSS list position
        } else if (t.size() == 5 && t[0] == 'D') {
            // For example, "D023N" is typed as "023N".
            add(label, t.substr(1));  // "023N" as typed
        } else {
            why = std::string(column) + " must be off, C<list position> or D<code><N|I>, not '" + t + "'";
            return false;
        }
        return true;
    };
    auto flag = [&](const std::string& v, const char* column, int label) {
        if (v != "0" && v != "1") {
            why = std::string(column) + " must be 0 or 1";
            return false;
        }
        // A flag is also handed over as choice 0 or 1, for cells that answer through a list or bit
        // dialog.
        add(label, v, v == "1" ? 1 : 0);
        return true;
    };
    if (!frequency(f[2], "rx_hz", cl::CL_Mch_Freq_R) || !frequency(f[3], "tx_hz", cl::CL_Mch_Freq_T) ||
        !tone(f[4], "rx_tone", cl::CL_Mch_CTone_R) || !tone(f[5], "tx_tone", cl::CL_Mch_CTone_T))
        return false;
    add(cl::CL_Mch_Text, f[6]);
    if (!flag(f[7], "inhibit", cl::CL_Mch_Inh) || !flag(f[8], "tx_inhibit", cl::CL_Mch_TxInh)) return false;
    // Lists 0-9 are the members 1-10 of the scan list editor.
    std::string members;
    // For example, "039" becomes the members "1,4,10".
    for (char c : f[9]) {
        if (c < '0' || c > '9') {
            why = "scan_lists must be digits 0-9";
            return false;
        }
        members += (members.empty() ? "" : ",") + std::to_string(c - '0' + 1);
    }
    add(cl::CL_Mch_ScanList, members);
    return true;
}

}  // namespace

// Rows not listed in the file are never typed into; an empty result means every listed row was
// typed and read back unchanged.
std::vector<CsvRefusal> ImportChannelCsv(CellTypist& typist, const std::vector<std::string>& lines) {
    ModelDocument& doc = typist.Document();
    const ModelType model = doc.model;
    const EepromImage original = doc.working;
    const bool bankMode = !(doc.working.GetByte(0x61) & 0x04);
    std::vector<CsvRefusal> refusals;
    auto refuse = [&](size_t lineNo, const std::string& why) { refusals.push_back({lineNo, why}); };
    if (lines.empty() || lines[0] != kChannelCsvHeader) {
        refuse(1, std::string("the first line must be the header ") + kChannelCsvHeader);
        return refusals;
    }
    std::set<int> seen;
    for (size_t n = 1; n < lines.size(); ++n) {
        const size_t lineNo = n + 1;
        if (lines[n].empty()) continue;
        std::vector<std::string> f;
        if (!SplitCsvLine(lines[n], f) || f.size() != 10) {
            refuse(lineNo, "a row has 10 fields (a name in double quotes may hold commas)");
            continue;
        }
        // AllDigits runs first, so stoi only ever sees at most six digits.
        if (!AllDigits(f[0], 6) || std::stoi(f[0]) >= ChannelCountOf(model)) {
            refuse(lineNo, "row must be a channel row 0-" + std::to_string(ChannelCountOf(model) - 1) + " of " +
                               ModelName(model));
            continue;
        }
        const int row = std::stoi(f[0]);
        // A row listed twice is refused on its second line; the first one stays typed.
        if (!seen.insert(row).second) {
            refuse(lineNo, "row " + f[0] + " is listed twice");
            continue;
        }
        const std::string bank = bankMode ? std::to_string(row / 16) : "";
        if (f[1] != bank) {
            refuse(lineNo, bankMode ? "row " + f[0] + " is in bank " + bank
                                    : std::string("the file is in free channel mode: bank stays empty"));
            continue;
        }
        std::vector<TypedCell> cells;
        std::string why;
        if (!RowCells(f, row, cells, why)) {
            refuse(lineNo, why);
            continue;
        }
        // A snapshot per row: a refused row is undone while later rows are still tried, so every
        // bad line is reported in one pass.
        const EepromImage before = doc.working;
        bool ok = true;
        for (const auto& t : cells) {
            if (!typist.Type(t.cell, t.text, t.choice, why)) {
                refuse(lineNo, std::string(LabelName(t.cell.label)) + ": " + why);
                ok = false;
                break;
            }
        }
        // What the cells stored must read back as the very line: anything
        // else (a name with characters the radio has not) is refused too.
        if (ok) {
            // The comparison is with the line as read, so a value the radio stores differently is
            // refused; e.g. rx_hz "0145500000" passes AllDigits but reads back as 145500000.
            const std::string stored = ChannelCsvLine(doc.working, model, row);
            if (stored != lines[n]) {
                refuse(lineNo, "the radio would hold this row as: " + stored);
                ok = false;
            }
        }
        if (!ok) doc.working.Assign(before);
    }
    // Any refusal puts back the image from before the import, so rows that were accepted are
    // undone as well.
    if (!refusals.empty()) doc.working.Assign(original);
    return refusals;
}
