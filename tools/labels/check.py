#!/usr/bin/env python3
"""Checks src/cells/LabelTable.inc against the label tables, row by row.

Usage: check.py LABEL_TABLES.md [LabelTable.inc]

A second reading, independent of transcribe.py: instead of building rows from
the text, it takes each generated row and asks whether the text of its table
row says so: the label is in a table (and every table label has a row), the
address and bits appear in the storage text, the codec, list keys, list kind,
variant, ranges, units and options appear in the codec text, and every dash,
grey and mark rule has its words there. Prints each disagreement and exits
with status 1 when there is any.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DASH = "\u2013"
ELLIPSIS = "\u2026"
MINUS = "\u2212"
SECTION_TITLE = "Setting labels and their image encodings"


def names():
    text = (ROOT / "src/definitions/NameTables.cpp").read_text()
    block = text[text.index("kLabelNames"):]
    block = block[block.index("{") + 1:block.index("};")]
    return re.findall(r'"([^"]*)"', block)


NAMES = names()
IDS = {n: i for i, n in enumerate(NAMES)}


def section(text):
    m = re.search(r"^# [^\n]*" + SECTION_TITLE, text, re.M)
    end = text.find("\n# ", m.end())
    return text[m.start():end if end >= 0 else len(text)]


def table_rows(part):
    """(labels, storage, codec) of every label table row."""
    rows = []
    inside = False
    for line in part.split("\n"):
        if line.strip() == "| Label | Storage | Codec and parameters |":
            inside = True
            continue
        if inside and line.startswith("|---"):
            continue
        if inside and line.startswith("|"):
            cells = [c.strip() for c in line.strip()[1:-1].split(" | ")]
            rows.append((label_cell(cells[0]), cells[1], cells[2]))
            continue
        inside = False
    return rows


def label_cell(cell):
    """Names of a label cell, by a different route than the transcriber:
    a shorthand "_X" is the one known name that ends in X and shares the
    first label's family (its first two name parts)."""
    tokens = re.findall(r"`([^`]+)`|(" + ELLIPSIS + ")", cell)
    out = []
    for i, (name, dots) in enumerate(tokens):
        if dots:
            continue
        if name.startswith("_"):
            family = "_".join(out[0].split("_")[:2])
            hits = [n for n in NAMES if n.startswith(family + "_") and n.endswith(name)]
            hits = [n for n in hits if len(n) - len(name) == len(family) or n[:len(n) - len(name)].count("_") >= 1]
            best = [n for n in hits if n == family + name] or hits
            if len(best) != 1:
                exact = [n for n in NAMES if n.endswith(name) and n.startswith(family)]
                best = [min(exact, key=len)] if exact else []
            name = best[0]
        if i > 0 and tokens[i - 1][1]:
            out.extend(NAMES[IDS[out[-1]] + 1:IDS[name]])
        out.append(name)
    return out


def inc_rows(path):
    rows = {}
    for line in Path(path).read_text().split("\n"):
        if not line.startswith("{"):
            continue
        fields = dict(re.findall(r"\.(\w+) = ((?:\"[^\"]*\")|[^,}]+(?: \| [^,}]+)*)", line))
        label = int(fields["label"].split()[0])
        fields = {k: v.strip().strip('"') for k, v in fields.items()}
        rows[NAMES[label]] = fields
    return rows


def hexes(text):
    return {int(h, 16) for h in re.findall(r"0x([0-9A-F]+)", text)}


def address_in(text, a):
    if a in hexes(text):
        return True
    for lo, hi in re.findall(r"0x([0-9A-F]+) " + ELLIPSIS + r" 0x([0-9A-F]+)", text):
        if int(lo, 16) <= a <= int(hi, 16):
            return True
    return False


def ranges(text):
    pairs = re.findall(r"(\d+(?:\.\d+)?)" + DASH + r"(\d+(?:\.\d+)?)", text)
    return {(float(a), float(b)) for a, b in pairs}


FIELD_WORDS = {
    "Attribute": ["channel attribute"], "Flags": ["rec. flags"], "RxFrequency": ["receive frequency"],
    "TxFrequency": ["transmit frequency"], "RxTone": ["receive / transmit tone"],
    "TxTone": ["receive / transmit tone"], "Name": ["name"], "OptionA": ["option byte A"],
    "OptionB": ["option word B"], "OptionC": ["option byte C"], "ScanLists": ["scan list membership"],
    "TwoToneCode": ["2-tone code number"], "SignalForm": ["signalling form"],
    "SignalFlags": ["signalling flags"], "RepeaterCode": ["repeater"], "StationCode": ["station"],
    "IdCode": ["ID code"], "RxCodeSet": ["receive code set"], "ScramblerCode": ["scrambler code"],
    "ScanMode": ["scan mode"], "DispText": ["display flag"], "GroupCall": ["group call"],
    "AnswerBack": ["answer-back"], "Exo": ["external output"], "AutoTx": ["automatic transmit"],
    "Bell": ["bell"], "Beep": ["beep"], "Stun": ["stun"], "Scan": ["scan"], "AbcCode": ["ABC code"],
    "InputDigit": ["digit set"], "Update": ["update"], "Select": ["select"], "Address": ["address"],
    "Alert": ["alert"], "Horn": ["horn"], "Priority": ["priority"], "Selection": ["selection"],
    "ToneFrequency": ["transmit frequency (real"], "Code": ["digits"], "EncodeFrequency": ["encode frequency"],
    "DecodeBounds": ["decode"],
}
SUFFIX_FIELD = {
    "IdDec": "IdDecode", "EmerCancel": "EmergencyCancel", "Exo": "Exo", "AutoTx": "AutoTx", "Beep": "Beep",
    "Aud": "Audio", "Stun": "Stun", "Scan": "Scan", "Update": "Update", "AbcDec": "AbcDecode",
    "AbcAud": "AbcAudio", "Sel": "Select",
}


def check(doc, inc):
    part = section(Path(doc).read_text())
    table = {}
    for labels, storage, codec in table_rows(part):
        for lab in labels:
            table[lab] = (storage, codec, labels)
    rows = inc_rows(inc)
    problems = []

    def bad(label, what):
        problems.append(f"{label}: {what}")

    for lab in table:
        if lab not in rows:
            bad(lab, "in the label tables but has no row")
    for lab in rows:
        if lab not in table:
            bad(lab, "has a row but is in no label table")

    for lab, r in rows.items():
        if lab not in table:
            continue
        s, c, group = table[lab]
        store = r.get("store", "").split("::")[-1]
        codec = r.get("codec", "").split("::")[-1]
        both = s + " " + c

        # storage kind and place
        expect_store = {
            "Record": s.startswith("rec."), "BE16": " BE" in s, "BE24": "24-bit" in s,
            "TwoBits": s.startswith("2-bit value"), "BankBit": s.startswith("bit (7"),
            "PlanGroup": s.startswith("plan group start"),
        }
        if store in expect_store and not expect_store[store]:
            bad(lab, f"storage {store} does not match '{s}'")
        if store == "Record" and not s.startswith("rec."):
            bad(lab, "record row without a record storage")
        if s.startswith("rec.") and store != "Record":
            bad(lab, f"record storage kept as {store}")
        if "address" in r and store not in ("Record",):
            a = int(r["address"], 16)
            if not address_in(s, a):
                bad(lab, f"address 0x{a:X} not in '{s}'")
        if "address2" in r and not address_in(s, int(r["address2"], 16)):
            bad(lab, f"address2 {r['address2']} not in '{s}'")
        if store == "TwoBits":
            for a, b in ((r["address"], r.get("shift", "0")), (r["address2"], r.get("shift2", "0"))):
                if f"image 0x{int(a, 16):X} b{b}" not in s:
                    bad(lab, f"bit {b} of {a} not in '{s}'")
        elif store == "Bits" or (store == "Record" and "width" in r and "shift" in r):
            sh, w = int(r.get("shift", 0)), int(r.get("width", 1))
            token = f"b{sh}" if w == 1 else f"b{sh}{DASH}{sh + w - 1}"
            if not re.search(re.escape(token) + r"\b", both):
                bad(lab, f"bits {token} not in the row")
        if "stride" in r and not re.search(r"\+ (n|\d+ × row)", s):
            bad(lab, "row stride without '+ n' in the storage")
        if "stride" in r:
            n = r.get("rows", "0")
            said = re.search(r"(\d+) (?:bytes\)|patterns)", s)
            if not said or said.group(1) != n:
                bad(lab, f"a row area of {n} rows, the row says '{s}'")
        if "bias" in r and f"{MINUS} {r['bias']}" not in s:
            bad(lab, f"bias {r['bias']} not in '{s}'")
        if "recordKind" in r and f"(kind {r['recordKind']}" in s:
            pass
        elif "fixedRow" in r:
            bad(lab, "fixed record row without '(kind k, index n'")
        if "fixedRow" in r and f"index {r['fixedRow']}" not in s:
            bad(lab, f"fixed row {r['fixedRow']} not in '{s}'")

        # record field: the words of the storage text that name it
        field = r.get("field", "").split("::")[-1]
        if field:
            said = FIELD_WORDS.get(field, [])
            if "fields of those names" in s:
                ok = lab.rsplit("_", 1)[-1] in SUFFIX_FIELD and SUFFIX_FIELD[lab.rsplit("_", 1)[-1]] == field
            elif s.rstrip().endswith(")") and re.fullmatch(r"rec\. \(kind \d+, index \d+\)", s.strip()):
                ok = field == rows.get("CL_2T_1st_Freq", {}).get("field", "").split("::")[-1]
            else:
                ok = any(w in s for w in said)
            if not ok:
                bad(lab, f"field {field} not named by '{s}'")

        # codec
        words = {
            "Choice": c.startswith("Choice"), "Integer": c.startswith("Integer"),
            "Timer": c.startswith("Timer") or "Timer" in c.split(";")[0],
            "Decimal": c.startswith("Decimal") or "As `CL_2T_1st_Freq`" in c,
            "Address": c.startswith("Address"), "MinSec": c.startswith("Minutes:seconds"),
            "DigitString": c.startswith("Digit string"), "NumberSet": c.startswith("Number set"),
            "Text": c.startswith("Text codec"), "Comment": c.startswith("Comment codec"),
            "Frequency": c.startswith("Frequency codec"), "Tone": c.startswith("Tone codec"),
            "ChannelAttribute": c.startswith("Channel attribute codec"),
            "CellList": c.startswith("Cell-list codec"), "TwoLevelCode": c.startswith("Two-list cell codec"),
            "KeyAssign": c.startswith("Key assignment codec"), "DtmfCode": c.startswith("DTMF code codec"),
            "FiveToneCode": c.startswith("5-tone code codec"), "CommonCode": c.startswith("Common-code"),
            "TwoToneDecode": c.startswith("2-tone decode frequency codec"),
            "SpecialToneDigit": c.startswith("Special tone digit"),
            "UserToneEncode": c.startswith("User tone encode"), "UserToneDecode": c.startswith("User tone decode"),
            "UserToneLength": c.startswith("User tone length"), "UserCtcss": c.startswith("User CTCSS"),
            "BeepFrequency": c.startswith("Beep frequency"), "IfFrequency": c.startswith("IF frequency"),
            "Pattern": c.startswith("Character pattern"), "MskIndividual": c.startswith("Display only"),
            "TwoToneCodeType": c.startswith("Choice") and "2-tone table" in c,
        }
        if not words.get(codec, False):
            bad(lab, f"codec {codec} does not match '{c}'")
        if codec == "Choice" and "2-tone table" in c:
            bad(lab, "the 2-tone code type is kept as a plain choice")
        if codec == "Timer":
            m = re.search(r"Timer (\d+)/s", c)
            if not m or m.group(1) != r.get("units"):
                bad(lab, f"timer units {r.get('units')} not in '{c}'")
            if ("off allowed" in c) != ("kOptOffAllowed" in r.get("options", "")):
                bad(lab, "off-allowed flag differs")
            rng = (float(r["min"]), float(r["max"]))
            if rng != (0.0, 255.0) and rng not in ranges(c):
                bad(lab, f"timer range {rng} not in '{c}'")
            if rng == (0.0, 255.0) and ranges(c) - {(0.0, 255.0)}:
                bad(lab, f"timer range 0-255 but the row gives {ranges(c)}")
        if codec == "Decimal":
            base = c if c.startswith("Decimal") else table["CL_2T_1st_Freq"][1]
            m = re.search(r"a=(\d+), b=(\d+)", base)
            if not m or (m.group(1), m.group(2)) != (r.get("units"), r.get("shown")):
                bad(lab, "decimal a, b differ")
            if (float(r["min"]), float(r["max"])) not in ranges(base):
                bad(lab, "decimal range not in the row")
            if f"step {r.get('step', '1')}" not in base:
                bad(lab, "decimal step not in the row")
            cyc = "cycling" in base and "no cycling" not in base
            if cyc != ("kOptCycle" in r.get("options", "")):
                bad(lab, "cycling flag differs")
        if codec in ("Integer", "Address", "NumberSet", "MinSec", "BeepFrequency"):
            if (float(r["min"]), float(r["max"])) not in ranges(c):
                bad(lab, f"range {r['min']}-{r['max']} not in '{c}'")
        if codec == "MinSec" and f"step {r.get('step')} s" not in c:
            bad(lab, "minutes:seconds step differs")
        if codec == "SpecialToneDigit" and f"0{DASH}{int(r['max']):X}" not in c:
            bad(lab, "special tone digit limit differs")
        if codec in ("Address", "DigitString", "Text", "Comment", "DtmfCode"):
            if not re.search(rf"\b{r.get('digits')}\b", both):
                bad(lab, f"length {r.get('digits')} not in the row")
        if ("kOptHex" in r.get("options", "")) != ("hexadecimal" in c):
            bad(lab, "hexadecimal flag differs")

        # lists
        for key in ("list", "listAlt"):
            if key not in r:
                continue
            k = r[key]
            short = "_" + k.rsplit("_", 1)[-1]
            if f"`{k}`" not in c and not (key == "listAlt" and f"/ `{short}`" in c):
                bad(lab, f"{key} {k} not in '{c}'")
        keys = re.findall(r"`(GI_[A-Za-z0-9_]+)`", c)
        ordered = []
        for full, short in re.findall(r"`(GI_[A-Za-z0-9_]+)`|/ `(_[A-Za-z0-9_]+)`", c):
            ordered.append(full or ordered[-1][:ordered[-1].rindex("_")] + short)
        if "listAlt" in r:
            if ordered[:2] != [r["list"], r["listAlt"]]:
                bad(lab, f"list pair {r['list']}, {r['listAlt']} is not the row's {ordered[:2]}")
        elif "list" in r and len(ordered) > 1:
            if len(ordered) != len(group) or ordered[group.index(lab)] != r["list"]:
                bad(lab, f"list {r['list']} is not this label's of {ordered}")
        if keys and "list" not in r:
            bad(lab, f"the row names {keys} but the table has no list")
        if codec == "Choice" and (r.get("listKind") == "3") != c.startswith("Choice kind 3"):
            bad(lab, "list kind differs")
        if codec == "CellList" and f"{r.get('listKind')} list" not in c:
            bad(lab, "cell-list key differs")
        variant = r.get("variant", "Variant::None").split("::")[-1]
        want = ("ByLmr" if "(Lmr/Pmr)" in c else "ByNurv" if "(Nurv/other)" in c
                else "ByBank" if "(bank/free)" in c else "Both" if codec == "TwoLevelCode" else "None")
        if variant != want:
            bad(lab, f"variant {variant}, the row says {want}")

        # rules
        opts = r.get("options", "")
        if ("kOptDependents" in opts) != ("0x20" in c or ("as `CL_Mch_Call`" in c and "0x20" in table["CL_Mch_Call"][1])):
            bad(lab, "result flag 0x20 differs")
        if ("kOptDigitHint" in opts) != ("digitHint" in c):
            bad(lab, "digitHint differs")
        applies = r.get("applies", "Applies::Always").split("::")[-1]
        want_applies = {
            "Analogue": "analogue only" in c, "AnalogueOrOption": "analogue only" in c,
            "Digital": "digital only" in c, "BankMode": "bankMode only" in c,
            "Row0Dash": "row 0 shows \"----\"" in c, "Row0Blank": "row 0 shows nothing" in c,
            "CodeType1": "code type is 1" in c, "Index1Fixed": "4095 (No Edit)" in s,
            "Row23Fixed": "row 23" in c, "Always": True,
        }
        if not want_applies.get(applies, False):
            bad(lab, f"dash rule {applies} has no words in the row")
        if applies == "Always" and any(w in c for w in ("analogue only", "digital only", "bankMode only",
                                                        "code type is 1", "row 23")):
            bad(lab, "the row has a dash rule the table lacks")
        if applies == "AnalogueOrOption" and "digitalOption" not in part.split(lab)[0][-400:] + part:
            bad(lab, "digitalOption rule without words")
        grey = r.get("grey", "Grey::None").split("::")[-1]
        if (grey != "None") != ("grey" in c):
            bad(lab, "grey rule differs")
        if grey == "ImageBit" and "as above" not in c:
            if not address_in(c, int(r["greyAddress"], 16)) or f"b{r['greyBit']}" not in c:
                bad(lab, "grey bit not in the row")
        mark = r.get("mark", "Mark::None").split("::")[-1]
        if mark != "None":
            flag = "flagConflict" if "Conflict" in r.get("markFlag", "") else "flagInvalid"
            text = c if "as `CL_Mch_Call`" not in c else table["CL_Mch_Call"][1]
            if flag not in text:
                bad(lab, f"{flag} not in the row")
            for k in ("markA", "markB"):
                if k in r and not re.search(rf"\b{r[k]}\b", text):
                    bad(lab, f"{k} {r[k]} not in the row")
            if "markAddress" in r and not address_in(text, int(r["markAddress"], 16)):
                bad(lab, "mark address not in the row")
        elif "flagConflict" in c or "flagInvalid" in c:
            bad(lab, "the row has a mark rule the table lacks")
    return problems, len(rows)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    inc = sys.argv[2] if len(sys.argv) > 2 else ROOT / "src/cells/LabelTable.inc"
    problems, count = check(sys.argv[1], inc)
    for p in problems:
        print(p)
    print(f"{count} rows checked, {len(problems)} disagreements")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
