#!/usr/bin/env python3
"""Transcribes the setting-label tables into src/cells/LabelTable.inc.

Usage: transcribe.py LABEL_TABLES.md [OUTPUT]

Reads every table headed "| Label | Storage | Codec and parameters |" of the
label tables document, resolves the label names against the name table in
src/definitions/NameTables.cpp, and writes one C++ initializer per label in
label id order. Nothing is invented: a phrase the rules below do not know
stops the script with the offending row, so a new or changed row is noticed.
tools/labels/check.py re-reads the same text and checks the generated file.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DASH = "\u2013"      # en dash of ranges "0–31"
ELLIPSIS = "\u2026"  # "A … B"
MINUS = "\u2212"


def label_names():
    text = (ROOT / "src/definitions/NameTables.cpp").read_text()
    block = text[text.index("kLabelNames"):]
    block = block[block.index("{") + 1:block.index("};")]
    names = re.findall(r'"([^"]*)"', block)
    if len(names) != 385:
        sys.exit(f"label name table has {len(names)} names, expected 385")
    return names


NAMES = label_names()
ROWS_SO_FAR = {}
IDS = {n: i for i, n in enumerate(NAMES)}


def fail(msg, row):
    sys.exit(f"transcribe: {msg}\n  row: {row}")


def expand_labels(cell, row):
    """Label names of a label cell: `A`, `B`; `A` … `B`; `A`, `_Suffix`."""
    parts = re.findall(r"`([^`]+)`|(" + ELLIPSIS + ")", cell)
    out = []
    pending_range = False
    for name, dots in parts:
        if dots:
            pending_range = True
            continue
        if name.startswith("_"):
            first = out[0]
            # Longest prefix of the first label (cut at "_") that makes a known name.
            cuts = [m.start() for m in re.finditer("_", first)]
            full = None
            for c in sorted(cuts, reverse=True):
                if first[:c] + name in IDS:
                    full = first[:c] + name
                    break
            if full is None:
                fail(f"cannot resolve shorthand {name}", row)
            name = full
        if name not in IDS:
            fail(f"unknown label {name}", row)
        if pending_range:
            a, b = IDS[out[-1]], IDS[name]
            out.extend(NAMES[i] for i in range(a + 1, b + 1))
            pending_range = False
        else:
            out.append(name)
    return out


def num(s):
    s = s.replace(MINUS, "-")
    return float(s) if "." in s else int(s, 0)


def bits(field):
    """'b2' -> (2, 1); 'b4–5' -> (4, 2)."""
    m = re.fullmatch(r"b(\d+)(?:" + DASH + r"(\d+))?", field)
    a = int(m.group(1))
    b = int(m.group(2)) if m.group(2) else a
    return a, b - a + 1


KIND_BY_PREFIX = [
    ("CL_Mch_", 1), ("CL_Msk_IdGroup_", 14), ("CL_Msk_CallList_", 15),
    ("CL_Msk_Msg_Status_", 16), ("CL_Msk_Msg_ShortTxt", 17), ("CL_Dtmf_", 6),
    ("CL_Continuous_Tone_", 8), ("CL_ScanList_", 7), ("CL_2T_", 9),
    ("CL_5TRx_", 10), ("CL_5TTx_", 11), ("CL_UTone_", 12),
]


def kind_of(label):
    for prefix, k in KIND_BY_PREFIX:
        if label.startswith(prefix):
            return k
    return 0


# Record phrases of the tables and the record fields they name. A phrase
# that names several fields lists them in the order of the row's labels.
RECORD_PHRASES = [
    ("channel attribute (byte)", ["Attribute"]),
    ("receive frequency (Hz)", ["RxFrequency"]),
    ("transmit frequency (Hz)", ["TxFrequency"]),
    ("receive / transmit tone record", ["RxTone", "TxTone"]),
    ("scan list membership", ["ScanLists"]),
    ("2-tone code number", ["TwoToneCode"]),
    ("signalling form", ["SignalForm"]),
    ("repeater / station / ID code number", ["RepeaterCode", "StationCode", "IdCode"]),
    ("repeater code number", ["RepeaterCode"]),
    ("station code number", ["StationCode"]),
    ("receive code set", ["RxCodeSet"]),
    ("scrambler code", ["ScramblerCode"]),
    ("first 16 characters of the name", ["Name"]),
    ("characters 17" + DASH + "32 of the name", ["Name"]),
    ("name, ", ["Name"]),
    ("signalling flags", ["SignalFlags"]),
    ("option byte A", ["OptionA"]),
    ("option word B", ["OptionB"]),
    ("option byte C", ["OptionC"]),
    ("flags", ["Flags"]),
    ("digit count and up to 16 digits", ["Code"]),
    ("code, up to 7 digits", ["Code"]),
    ("scan mode", ["ScanMode"]),
    ("display flag", ["DispText"]),
    ("lower and upper decode bound of tone 1 / tone 2", ["DecodeBounds"]),
    ("group call", ["GroupCall"]),
    ("answer-back / external output / automatic transmit", ["AnswerBack", "Exo", "AutoTx"]),
    ("stun / scan", ["Stun", "Scan"]),
    ("transmit frequency (real, Hz)", ["ToneFrequency"]),
    ("ABC code", ["AbcCode"]),
    ("input digit set", ["InputDigit"]),
    ("encode frequency", ["EncodeFrequency"]),
    ("decode low / high frequency", ["DecodeBounds"]),
    ("address", ["Address"]),
    ("digit set", ["InputDigit"]),
    ("update / select", ["Update", "Select"]),
    ("alert", ["Alert"]),
    ("bell", ["Bell"]),
    ("beep", ["Beep"]),
    ("horn", ["Horn"]),
    ("priority", ["Priority"]),
    ("selection", ["Selection"]),
]
# "rec. fields of those names": the label's last name part -> field.
FIELD_BY_SUFFIX = {
    "IdDec": "IdDecode", "EmerCancel": "EmergencyCancel", "Exo": "Exo", "AutoTx": "AutoTx",
    "Beep": "Beep", "Aud": "Audio", "Stun": "Stun", "Scan": "Scan", "Update": "Update",
    "AbcDec": "AbcDecode", "AbcAud": "AbcAudio", "Sel": "Select",
}


def parse_storage(text, labels, row):
    """One dict per label with the storage members."""
    n = len(labels)
    outs = [dict() for _ in labels]

    def each(**kw):
        for o in outs:
            o.update(kw)

    t = text
    if t.startswith("rec."):
        each(store="Record")
        body = t[4:].strip()
        m = re.match(r"\(kind (\d+)(?:, index (\d+)[^)]*)?\)\s*(.*)", body)
        if m:
            each(recordKind=int(m.group(1)))
            if m.group(2):
                each(fixedRow=int(m.group(2)))
            body = m.group(3)
        if not body:
            pass  # the fields of the row this one is "as"
        elif body.startswith("fields of those names"):
            for o, lab in zip(outs, labels):
                o["field"] = FIELD_BY_SUFFIX[lab.rsplit("_", 1)[1]]
        else:
            for phrase, fields in RECORD_PHRASES:
                if body.startswith(phrase) or (phrase == "name, " and body.startswith("name,")):
                    if len(fields) == n:
                        for o, f in zip(outs, fields):
                            o["field"] = f
                    elif len(fields) == 1:
                        each(field=fields[0])
                    else:
                        fail("field count does not match the labels", row)
                    break
            else:
                fail("unknown record phrase", row)
        # bits of the field: "b0", "b7–10", "b0 / b1 / b2"
        mb = re.search(r"\bb(\d+(?:" + DASH + r"\d+)?(?: / b\d+)*)", body)
        if mb and "code set byte" not in body and "for the value 255" not in body:
            specs = ["b" + s.strip().lstrip("b") for s in mb.group(1).split("/")]
            if len(specs) == 1:
                specs = specs * n
            for o, s in zip(outs, specs):
                o["shift"], o["width"] = bits(s)
        # "(10 bits)" and the like name the whole field: width stays 0
        mc = re.search(r"(\d+) characters", body)
        if mc:
            each(digits=int(mc.group(1)))
        if body.startswith("characters 17"):
            each(offset=16, digits=16)
        if body.startswith("first 16 characters"):
            each(offset=0, digits=16)
        if "for the value 255" in body:
            pass  # the two-level code codec keeps this rule (signalling flags b2)
        return outs

    if t.startswith("derived from the plan"):
        each(store="None")
        return outs
    if t.startswith("plan group start"):
        each(store="PlanGroup")
        return outs
    m = re.match(r"bit \(7 " + MINUS + r" n mod 8\) of image byte (0x[0-9A-F]+) \+ n div 8", t)
    if m:
        each(store="BankBit", address=int(m.group(1), 16))
        return outs
    m = re.match(r"2-bit value: bit 1 = image (0x[0-9A-F]+) b(\d+), bit 0 = image (0x[0-9A-F]+) b(\d+)", t)
    if m:
        each(store="TwoBits", address=int(m.group(1), 16), shift=int(m.group(2)), width=2,
             address2=int(m.group(3), 16), shift2=int(m.group(4)))
        return outs
    m = re.match(r"image (0x[0-9A-F]+)/([0-9A-F]+) BE", t)
    if m:
        each(store="BE16", address=int(m.group(1), 16))
        return outs
    m = re.match(r"image (0x[0-9A-F]+)" + DASH + r"(0x[0-9A-F]+), big-endian 24-bit", t)
    if m:
        each(store="BE24", address=int(m.group(1), 16))
        return outs
    m = re.match(r"image (0x[0-9A-F]+) \+ (?:(\d+) × row|n)", t)
    if m:
        stride = int(m.group(2)) if m.group(2) else 1
        each(store="Byte", address=int(m.group(1), 16), stride=stride)
        # how many rows the area holds: "(9 bytes)" of one byte a row, or "16 patterns"
        mc = re.search(r"(\d+) patterns", t) if stride > 1 else re.search(r"(\d+) bytes\)", t)
        if not mc:
            fail("a row area without its size", row)
        each(rows=int(mc.group(1)))
        if stride > 1:
            each(store="None")
        return outs
    m = re.match(r"image (0x[0-9A-F]+) " + ELLIPSIS + r" (0x[0-9A-F]+)", t)
    if m:
        a, b = int(m.group(1), 16), int(m.group(2), 16)
        if b - a + 1 != n:
            fail("address range does not match the labels", row)
        for i, o in enumerate(outs):
            o.update(store="Byte", address=a + i)
        return outs
    m = re.match(r"image (0x[0-9A-F]+) (b\d+(?:" + DASH + r"\d+)?)", t)
    if m:
        s, w = bits(m.group(2))
        each(store="Bits", address=int(m.group(1), 16), shift=s, width=w)
        return outs
    m = re.match(r"image (0x[0-9A-F]+) low nibble", t)
    if m:
        each(store="None", address=int(m.group(1), 16))
        return outs
    m = re.match(r"image (0x[0-9A-F]+) \(divider k\)", t)
    if m:
        each(store="None", address=int(m.group(1), 16))
        return outs
    m = re.match(r"image (0x[0-9A-F]+)" + DASH + r"0x[0-9A-F]+, sign and five BCD digits", t)
    if m:
        each(store="None", address=int(m.group(1), 16))
        return outs
    m = re.match(r"image (0x[0-9A-F]+), (\d+) characters", t)
    if m:
        each(store="Chars", address=int(m.group(1), 16), digits=int(m.group(2)))
        return outs
    m = re.match(r"image ((?:0x[0-9A-F]+" + DASH + r"0x[0-9A-F]+(?:, )?)+) \((\d+) characters each\)", t)
    if m:
        firsts = re.findall(r"(0x[0-9A-F]+)" + DASH, m.group(1))
        if len(firsts) != n:
            fail("character areas do not match the labels", row)
        for o, a in zip(outs, firsts):
            o.update(store="Chars", address=int(a, 16), digits=int(m.group(2)))
        return outs
    m = re.match(r"image ((?:0x[0-9A-F]+)(?:, 0x[0-9A-F]+)*)(.*)", t)
    if m:
        addrs = [int(a, 16) for a in m.group(1).split(", ")]
        rest = m.group(2)
        if len(addrs) == 1:
            each(store="Byte", address=addrs[0])
        elif len(addrs) == n:
            for o, a in zip(outs, addrs):
                o.update(store="Byte", address=a)
        else:
            fail("address count does not match the labels", row)
        mb = re.search(r"stored as value " + MINUS + r" (\d+)", rest)
        if mb:
            each(bias=int(mb.group(1)))
        return outs
    fail("unknown storage", row)


def split_keys(text):
    # list keys, and the "/ `_Pmr`" shorthand of a variant pair
    return re.findall(r"`(GI_[A-Za-z0-9_]+)`|/ `(_[A-Za-z0-9_]+)`", text) and [
        a or b for a, b in re.findall(r"`(GI_[A-Za-z0-9_]+)`|/ `(_[A-Za-z0-9_]+)`", text)]


def parse_codec(text, labels, row, outs):
    n = len(labels)

    def each(**kw):
        for o in outs:
            o.update(kw)

    main = text.split(";")[0]
    t = main

    def lists(segment, default_kind=1):
        keys = split_keys(segment)
        if not keys:
            fail("choice without a list", row)
        if len(keys) == 2 and keys[1].startswith("_"):
            # "`X_Lmr` / `_Pmr`": the second key replaces the last name part
            keys[1] = keys[0][:keys[0].rindex("_")] + keys[1]
        variant = "None"
        if "(Lmr/Pmr)" in segment:
            variant = "ByLmr"
        elif "(Nurv/other)" in segment:
            variant = "ByNurv"
        elif "(bank/free)" in segment:
            variant = "ByBank"
        if variant != "None":
            each(list=keys[0], listAlt=keys[1], variant=variant)
        elif len(keys) == 1:
            each(list=keys[0])
        elif len(keys) == n:
            for o, k in zip(outs, keys):
                o["list"] = k
        else:
            fail("list keys do not match the labels", row)

    if t.startswith("Choice"):
        kind = 3 if t.startswith("Choice kind 3") else 1
        lists(t)
        each(codec="Choice", listKind=kind)
        if "GI_Sheet_Sel_2T_Code_Type" in t and "rewrite of the 2-tone table" in text:
            each(codec="TwoToneCodeType")
    elif t.startswith("Integer"):
        m = re.match(r"Integer (\d+)" + DASH + r"(\d+)", t)
        each(codec="Integer", min=int(m.group(1)), max=int(m.group(2)))
    elif t.startswith("Timer"):
        m = re.match(r"Timer (\d+)/s(?:, (\d+)" + DASH + r"(\d+))?, (no off|off allowed)", t)
        if not m:
            fail("unknown timer", row)
        lo, hi = (int(m.group(2)), int(m.group(3))) if m.group(2) else (0, 255)
        each(codec="Timer", units=int(m.group(1)), min=lo, max=hi)
        if m.group(4) == "off allowed":
            each(offAllowed=True)
    elif t.startswith("Decimal"):
        m = re.match(r"Decimal a=(\d+), b=(\d+), ([\d.]+)" + DASH + r"([\d.]+), step (\d+)[^,]*, (cycling|no cycling)", t)
        if not m:
            fail("unknown decimal", row)
        each(codec="Decimal", units=int(m.group(1)), shown=int(m.group(2)), min=num(m.group(3)),
             max=num(m.group(4)), step=int(m.group(5)))
        if m.group(6) == "cycling":
            each(cycle=True)
    elif t.startswith("Address"):
        m = re.match(r"Address (\d+) digits, (\d+)" + DASH + r"(\d+)", t)
        each(codec="Address", digits=int(m.group(1)), min=int(m.group(2)), max=int(m.group(3)))
    elif t.startswith("Minutes:seconds"):
        m = re.match(r"Minutes:seconds, (\d+)" + DASH + r"(\d+) s, step (\d+) s", t)
        each(codec="MinSec", min=int(m.group(1)), max=int(m.group(2)), step=int(m.group(3)))
    elif t.startswith("Digit string"):
        m = re.match(r"Digit string, (\d+) (hexadecimal )?digits", t)
        each(codec="DigitString", digits=int(m.group(1)))
        if m.group(2):
            each(hex=True)
    elif t.startswith("Number set"):
        m = re.match(r"Number set (\d+)" + DASH + r"(\d+)", t)
        each(codec="NumberSet", min=int(m.group(1)), max=int(m.group(2)))
        mb = re.search(r"on b(\d+)" + DASH + r"(\d+)", t)
        if mb:
            each(shift=int(mb.group(1)), width=int(mb.group(2)) - int(mb.group(1)) + 1)
    elif t.startswith("Text codec"):
        m = re.match(r"Text codec, (\d+)", t)
        each(codec="Text", digits=int(m.group(1)))
    elif t.startswith("Comment codec"):
        m = re.match(r"Comment codec, (\d+)", t)
        each(codec="Comment", digits=int(m.group(1)))
    elif t.startswith("Frequency codec, receive"):
        each(codec="Frequency")
    elif t.startswith("Frequency codec, transmit"):
        each(codec="Frequency", transmit=True)
    elif t.startswith("Tone codec"):
        each(codec="Tone")
        for o, lab in zip(outs, labels):
            if lab.endswith("_T") or lab.endswith("_TX"):
                o["transmit"] = True
    elif t.startswith("Channel attribute codec"):
        lists(t)
        each(codec="ChannelAttribute")
    elif t.startswith("Cell-list codec"):
        m = re.search(r", (\d) lists?", t)
        lists(t)
        each(codec="CellList", listKind=int(m.group(1)))
    elif t.startswith("Two-list cell codec"):
        keys = split_keys(t)
        each(codec="TwoLevelCode", list=keys[0], listAlt=keys[1], variant="Both")
    elif t.startswith("Key assignment codec"):
        each(codec="KeyAssign")
    elif t.startswith("DTMF code codec"):
        each(codec="DtmfCode", digits=int(re.search(r"(\d+) digits", t).group(1)))
    elif t.startswith("5-tone code codec, receive"):
        each(codec="FiveToneCode", receive=True)
    elif t.startswith("5-tone code codec, transmit"):
        each(codec="FiveToneCode", transmit=True)
    elif t.startswith("Common-code (ABC) codec"):
        each(codec="CommonCode")
    elif t.startswith("2-tone decode frequency codec"):
        each(codec="TwoToneDecode")
        for o, lab in zip(outs, labels):
            o["param"] = {"CL_2T_Freq1st": 0, "CL_2T_Freq2nd": 1}[lab]
    elif t.startswith("Special tone digit"):
        m = re.match(r"Special tone digit 0" + DASH + r"([0-9A-F])", t)
        each(codec="SpecialToneDigit", min=0, max=int(m.group(1), 16))
    elif t.startswith("User tone encode codec"):
        each(codec="UserToneEncode")
    elif t.startswith("User tone decode codec"):
        each(codec="UserToneDecode")
        for o, lab in zip(outs, labels):
            if lab.endswith("High"):
                o["decodeHigh"] = True
    elif t.startswith("User tone length codec"):
        each(codec="UserToneLength")
    elif t.startswith("User CTCSS codec"):
        each(codec="UserCtcss")
    elif t.startswith("Beep frequency codec"):
        m = re.search(r"(\d+)" + DASH + r"(\d+) Hz", t)
        each(codec="BeepFrequency", min=int(m.group(1)), max=int(m.group(2)))
    elif t.startswith("IF frequency codec"):
        each(codec="IfFrequency")
    elif t.startswith("Character pattern cell"):
        each(codec="Pattern")
    elif t.startswith("Display only"):
        each(codec="MskIndividual")
    elif t.startswith("As `CL_2T_1st_Freq`"):
        pass  # copied from that row below
    else:
        fail("unknown codec", row)


def parse_rules(text, labels, row, outs, family_note, prev_grey):
    def each(**kw):
        for o in outs:
            o.update(kw)

    if "result flag 0x20" in text:
        each(dependents=True)
    if "rebuilds the channel tree branches" in text:
        each(rebuildsTree=True)
    if "refreshes the two bank views" in text:
        each(bankViews=True)
    if "after reloading the record as `CT_Mch` kind" in text:
        each(reloadChannel=True)
    if "sets `digitHint`" in text:
        each(digitHint=True)
    # dash rules
    if "analogue only" in text:
        for o, lab in zip(outs, labels):
            o["applies"] = "AnalogueOrOption" if lab in family_note else "Analogue"
    if "digital only" in text:
        each(applies="Digital")
    if "bankMode only, otherwise \"---\"" in text:
        each(applies="BankMode")
    if "row 0 shows nothing and is not editable" in text:
        each(applies="Row0Blank")
    m = re.search(r"\(`([^`]+)`: row 0 shows \"----\"\)", text)
    if m:
        target = expand_labels(f"`{labels[0]}`, `{m.group(1)}`", row)[-1]
        for o, lab in zip(outs, labels):
            if lab == target:
                o["applies"] = "Row0Dash"
    elif "row 0 shows \"----\"" in text:
        each(applies="Row0Dash")
    if "when the code type is 1; otherwise \"----\"" in text:
        each(applies="CodeType1")
    if "row 23 is shown in colour 32896 and ignores keys" in text or "row 23 as above" in text:
        each(applies="Row23Fixed")
    # grey rules
    m = re.search(r"grey while (?:painting when )?image (0x[0-9A-F]+) b(\d) is set", text)
    if m:
        each(grey="ImageBit", greyAddress=int(m.group(1), 16), greyBit=int(m.group(2)))
    elif "grey as above" in text:
        each(**prev_grey)
    m = re.search(r"text grey while painting when rec\. flags b(\d)", text)
    if m:
        each(grey="RecordFlagBit", greyBit=int(m.group(1)))
    if "grey when isNurv and not digital" in text:
        each(grey="NurvNotDigital")
    # conflict / invalid rules
    m = re.search(r"isNurv and digital and value not (\d+) or (\d+) → `(flag\w+)`", text)
    if m:
        each(mark="DigitalNotIn", markA=int(m.group(1)), markB=int(m.group(2)), markFlag=m.group(3))
    m = re.search(r"isNurv and digital and value ≠ (\d+) → `(flag\w+)`", text)
    if m:
        each(mark="DigitalNe", markA=int(m.group(1)), markFlag=m.group(2))
    m = re.search(r"isNurv and digital and value = (\d+) → `(flag\w+)`", text)
    if m:
        each(mark="DigitalEq", markA=int(m.group(1)), markFlag=m.group(2))
    m = re.search(r"`(flag\w+)` when image (0x[0-9A-F]+) b(\d) is set, the form is (\d+) and the channel is used", text)
    if m:
        each(mark="FormZeroUsed", markFlag=m.group(1), markAddress=int(m.group(2), 16),
             markBit=int(m.group(3)), markA=int(m.group(4)))
    m = re.search(r"isNurv and \(value (\d+) or (\d+)\) with image (0x[0-9A-F]+) b(\d) set → `(flag\w+)`", text)
    if m:
        each(mark="NurvValueInImageBit", markA=int(m.group(1)), markB=int(m.group(2)),
             markAddress=int(m.group(3), 16), markBit=int(m.group(4)), markFlag=m.group(5))
    m = re.search(r"`(flag\w+)` when image 0x64 b1 is set and image 0x65 b0" + DASH + "1 are both clear", text)
    if m:
        each(mark="EmergencyIn", markFlag=m.group(1))
    m = re.search(r"`(flag\w+)` when outside the plan's killer range", text)
    if m:
        each(mark="OutsideKiller", markFlag=m.group(1))
    m = re.search(r"`(flag\w+)` when outside the plan's range for ID group n", text)
    if m:
        each(mark="OutsideIdGroup", markFlag=m.group(1))
    m = re.search(r"`(flag\w+)` when outside the plan's range for call-list entry n", text)
    if m:
        each(mark="OutsideCallList", markFlag=m.group(1))
    m = re.search(r"`(flag\w+)` when not below the plan's group start", text)
    if m:
        each(mark="NotBelowGroupStart", markFlag=m.group(1))
    m = re.search(r"; as `(CL_\w+)`", text)
    if m:
        base = ROWS_SO_FAR[m.group(1)]
        for k in ("dependents", "mark", "markFlag", "markA", "markB"):
            if k in base:
                each(**{k: base[k]})
    m = re.search(r"`(flag\w+)` when high < low", text)
    if m:
        each(mark="HighBelowLow", markFlag=m.group(1))


def tables(lines):
    """(section caption, [row cells]) for every label table."""
    out = []
    caption = ""
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.strip() == "| Label | Storage | Codec and parameters |":
            rows = []
            i += 2
            while i < len(lines) and lines[i].startswith("|"):
                cells = [c.strip() for c in lines[i].strip().strip("|").split(" | ")]
                if len(cells) != 3:
                    fail("a row without three cells", lines[i])
                rows.append(cells)
                i += 1
            out.append((caption, rows))
            continue
        if line.strip() and not line.startswith("|"):
            caption = line.strip()
        i += 1
    return out


SECTION_TITLE = "Setting labels and their image encodings"


def label_section(text):
    """The text of the section that holds the label tables."""
    m = re.search(r"^# [^\n]*" + SECTION_TITLE + r"[^\n]*$", text, re.M)
    if not m:
        sys.exit(f"no section titled '{SECTION_TITLE}'")
    end = text.find("\n# ", m.end())
    return text[m.start():end if end >= 0 else len(text)]


def transcribe(doc):
    part = label_section(Path(doc).read_text())
    lines = part.split("\n")
    # The memory channel note: cells also shown on digital channels with digitalOption.
    note = re.search(r"for (`CL_Mch_Form`[^)]*) also when it is digital with digitalOption", part)
    option_labels = set(expand_labels(note.group(1), "channel note")) if note else set()

    rows = ROWS_SO_FAR
    for caption, trows in tables(lines):
        prev_grey = {}
        for label_cell, storage, codec in trows:
            raw = f"| {label_cell} | {storage} | {codec} |"
            labels = expand_labels(label_cell, raw)
            outs = parse_storage(storage, labels, raw)
            for o, lab in zip(outs, labels):
                o["label"] = lab
                if o.get("store") == "Record" and "recordKind" not in o:
                    o["recordKind"] = kind_of(lab)
            parse_codec(codec, labels, raw, outs)
            parse_rules(codec, labels, raw, outs, option_labels, prev_grey)
            if "index 1 displays \"4095 (No Edit)\"" in storage:
                for o in outs:
                    o["applies"] = "Index1Fixed"
            # the storage text carries the transmit-inhibit grey of the transmit frequency
            for o in outs:
                if o.get("grey") == "ImageBit":
                    prev_grey = {k: o[k] for k in ("grey", "greyAddress", "greyBit")}
            if codec.startswith("As `CL_2T_1st_Freq`"):
                base = dict(rows["CL_2T_1st_Freq"])
                for o in outs:
                    for k, v in base.items():
                        if k not in ("label", "fixedRow", "applies"):
                            o.setdefault(k, v)
            for o in outs:
                if o["label"] in rows:
                    fail(f"{o['label']} appears twice", raw)
                rows[o["label"]] = o
    return rows


ORDER = ["label", "store", "address", "shift", "width", "address2", "shift2", "stride", "field",
         "recordKind", "fixedRow", "codec", "list", "listAlt", "variant", "listKind", "min", "max",
         "units", "shown", "step", "bias", "digits", "offset", "param", "options", "applies", "grey",
         "greyAddress", "greyBit", "mark", "markFlag", "markA", "markB", "markAddress", "markBit", "rows"]
OPTION_BITS = [("offAllowed", "kOptOffAllowed"), ("cycle", "kOptCycle"), ("hex", "kOptHex"),
               ("dependents", "kOptDependents"), ("digitHint", "kOptDigitHint"),
               ("reloadChannel", "kOptReloadChannel"), ("transmit", "kOptTransmit"),
               ("rebuildsTree", "kOptRebuildsTree"), ("bankViews", "kOptBankViews"),
               ("receive", "kOptReceive"), ("decodeHigh", "kOptDecodeHigh")]
ENUMS = {"store": "Store", "field": "RecField", "codec": "Codec", "variant": "Variant",
         "applies": "Applies", "grey": "Grey", "mark": "Mark"}


def cxx(o):
    parts = []
    opts = [name for key, name in OPTION_BITS if o.get(key)]
    if opts:
        o["options"] = " | ".join(opts)
    for k in ORDER:
        if k not in o:
            continue
        v = o[k]
        if k == "label":
            parts.append(f".label = {IDS[v]} /* {v} */")
        elif k in ENUMS:
            parts.append(f".{k} = {ENUMS[k]}::{v}")
        elif k in ("list", "listAlt"):
            parts.append(f'.{k} = "{v}"')
        elif k == "markFlag":
            parts.append(f".markFlag = {'kFlagConflict' if v == 'flagConflict' else 'kFlagInvalid'}")
        elif k in ("address", "address2", "greyAddress", "markAddress"):
            parts.append(f".{k} = 0x{v:X}")
        elif k == "options":
            parts.append(f".options = {v}")
        else:
            parts.append(f".{k} = {v}")
    return "{" + ", ".join(parts) + "},"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    rows = transcribe(sys.argv[1])
    out = Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / "src/cells/LabelTable.inc"
    body = ["// Generated by tools/labels/transcribe.py from the label tables; do not edit.",
            "// Checked against the same text by tools/labels/check.py.",
            "// clang-format off"]
    for name in sorted(rows, key=lambda n: IDS[n]):
        body.append(cxx(rows[name]))
    body.append("// clang-format on")
    out.write_text("\n".join(body) + "\n")
    print(f"{len(rows)} rows written to {out}")


if __name__ == "__main__":
    main()
