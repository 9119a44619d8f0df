/*
 * Turns one channel record into a CSV line in the column order of kChannelCsvHeader, and splits
 * such a line back into fields. SplitCsvLine undoes QuotedName's quoting, so a name holding commas
 * or quotes comes back whole.
 */
#include "cli/ChannelCsv.h"

#include "radio/ChannelRecord.h"

#include <cstdio>

const char kChannelCsvHeader[] = "row,bank,rx_hz,tx_hz,rx_tone,tx_tone,name,inhibit,tx_inhibit,scan_lists";

namespace {
std::string ToneText(const ToneSetting& t) {
    char buffer[16];
    if (!t.on) return "off";
    if (t.dtcs) {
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

std::string ChannelCsvLine(EepromImage& image, ModelType model, int row) {
    ChannelRecord rec(&image);
    rec.LoadRecord(ChannelKindOf(model), row);
    if (!rec.used) return {};
    // When bit 0x04 of byte 0x61 is clear the bank column is row / 16, so row 37 gives bank 2.
    // Otherwise the column stays empty.
    const bool bankMode = !(image.GetByte(0x61) & 0x04);
    std::string lists;
    // Scan list n is bit 9 - n, so list 0 is the top bit 0x200, and scanLists 0x201 gives "09".
    for (int n = 0; n < 10; ++n)
        if (rec.scanLists & (1u << (9 - n))) lists += static_cast<char>('0' + n);
    const std::string bank = bankMode ? std::to_string(row / 16) : "";
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d,%s,%d,%d,", row, bank.c_str(), rec.rxFrequency, rec.txFrequency);
    return numbers + ToneText(rec.rxTone) + "," + ToneText(rec.txTone) + "," + QuotedName(rec.TrimmedName()) + "," +
           std::to_string(rec.flags & 1) + "," + std::to_string((rec.flags >> 1) & 1) + "," + lists;
}

// An empty line gives one empty field, and a trailing comma gives a final empty field. A quote
// inside an unquoted field is kept as text.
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
