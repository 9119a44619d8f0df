#!/usr/bin/env python3
"""Writes data/manual/sheets.html from the overlay (sheet titles, settings,
captions, choice lists) and the label table (which list a setting uses), so
the manual's sheet reference follows the shipped definitions.
Run from anywhere: python3 tools/manual/make_sheets_page.py"""
import html
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
ovl = open(os.path.join(ROOT, 'data', 'KTR3300.OVL'), encoding='utf-8').read().split('\n')
def body(key):
    i = ovl.index('#' + key); out = []
    for l in ovl[i+1:]:
        if l.startswith('#'): break
        out.append(l)
    return out
def text(cell):
    t = re.sub(r'\{[^}]*\}', '', cell).strip()
    return t.replace('\\_', ' ').replace('\\|', '|')
LISTS = {}
for l in open(os.path.join(ROOT, 'src', 'cells', 'LabelTable.inc'), encoding='utf-8'):
    m = re.search(r'/\* (\w+) \*/', l)
    if not m or 'Codec::Choice' not in l: continue
    keys = re.findall(r'\.list(?:Alt)? = "(\w+)"', l)
    LISTS[m.group(1)] = keys
def choices(listkey):
    out = []
    for l in body(listkey + '_Cells'):
        for c in re.split(r'(?<!\\)\|', l):
            if re.search(r'%(Flex0|FlexMark)\[', c): out.append(text(c))
    return out
def label_of(cell):
    m = re.search(r'%(?:\w+\.)?(CL_\w+)', cell); return m.group(1) if m else None
DESC = {
 'CL_Mch_CH_Atr': 'A, B: priority channels A and B; E: emergency channel',
 'CL_Mch_Freq_R': 'MHz on a 5, 6.25 or 7.5 kHz raster; typing here on an empty channel creates it',
 'CL_Mch_Freq_T': 'MHz; "<-" = same as receive (simplex); "=" copies the receive frequency',
 'CL_Mch_CTone_R': 'CTCSS tone in Hz, DTCS code with N (normal) or I (inverted), or off',
 'CL_Mch_CTone_T': 'as RX tone; "<-" = same as the RX tone',
 'CL_Continuous_Tone_RX': 'CTCSS tone in Hz, DTCS code with N or I, or off',
 'CL_Continuous_Tone_TX': 'CTCSS tone in Hz, DTCS code with N or I, or off',
 'CL_Mch_Text': '16 characters, user characters included',
 'CL_Mch_ScanList': 'the scan lists 1-10 (0 = list 10) the channel belongs to; type a digit to switch one',
 'CL_Mch_2Tone': '2-tone code 1-3, or off',
 'CL_Mch_Scrm_Code': 'scrambler code 1-255',
 'CL_Mch_Rpt_C': 'common code 1-32, or off', 'CL_Mch_Stn_C': 'common code 1-32, or off', 'CL_Mch_ID_C': 'common code 1-32, or off',
 'CL_Mch_RxCNo': 'the 5-tone receive codes 1-8 the channel answers to',
 'CL_Mch_Msk_Rpt': 'off, any repeater, or repeater code 1-127',
 'CL_Mch_Msk_Stn': 'station 1-127, or off',
 'CL_Mch_Msk_RxCNo': 'the own ID groups 1-7 the channel answers to',
 'CL_Bank_UsedQty': 'count', 'CL_Misc_ChNo_0Base': '',
 'CL_ScanList_Text': '32 characters', 'CL_Dtmf_Code': 'up to 16 digits: 0-9, A-D, * and #', 'CL_Dtmf_Text': '32 characters',
 'CL_2T_Freq1st': 'Hz, 250.0-3299.5', 'CL_2T_Freq2nd': 'Hz, 250.0-3299.5', 'CL_2T_Text': '32 characters',
 'CL_5TRx_RxCode': 'up to 7 digits 0-9, A-E; + any digit, * repeat tone', 'CL_5TRx_Text': '32 characters',
 'CL_5TRx_Abc': 'common code 1-32, or off',
 'CL_5TTx_TxCode': 'up to 7 digits 0-9, A-E; * repeat tone', 'CL_5TTx_InputDigit': 'digits 1-7 the user types',
 'CL_5TTx_Text': '16 characters',
 'CL_UTone_Encode': 'Hz, 400-3000; sets the decode window to +-2 %',
 'CL_Msk_IdGroup_Adr': '0-4095, within the group\'s range of the address plan', 'CL_Msk_IdGroup_Text': '16 characters',
 'CL_Msk_CallList_Adr': '0-4095', 'CL_Msk_CallList_Digit': 'the address digits 1-4 the user may change',
 'CL_Msk_CallList_Text': '16 characters', 'CL_Msk_Msg_Status_Text_Rx': '16 characters', 'CL_Msk_Msg_Status_Text_Tx': '16 characters',
 'CL_Msk_Msg_ShortTxtTxMsg_1': '16 characters',
 'CL_UTone_DecLow': 'Hz, 400-3000', 'CL_UTone_DecHigh': 'Hz, 400-3000, not below the low frequency',
 'CL_UTone_TonePeriod': 'seconds, 0-0.255', 'CL_UTone_NotoneTimer': 'seconds, 0.02-0.30', 'CL_UTone_Length': 'seconds, 0-2.327',
 'CL_Bank_SmarTrunk': '',  'CL_Pcg': 'Enter opens the character editor',
}
for k in ['P0', 'P1', 'P2', 'P3', 'P4', 'UP', 'DOWN', 'OPF0', 'OPF1', 'OPF2', 'OPS1', 'OPS2']:
    DESC['CL_KeyDisp_Key_' + k] = 'a key function (list by model); functions marked /H or /L also set an output high or low'
def describe(cell, note):
    lab = label_of(cell)
    parts = [note] if note else []
    if DESC.get(lab) and (not note or lab.startswith('CL_KeyDisp_Key_')): parts.append(DESC[lab])
    if lab in LISTS:
        keys = LISTS[lab]
        if len(keys) == 2 and choices(keys[0]) != choices(keys[1]):
            which = {'_Lmr': 'LMR', '_Pmr': 'PMR', '_Nurv': 'Nurv', '_25Tone': 'other models', '_Bank': 'banks', '_Free': 'free channels'}
            for k in keys:
                tag = next((v for s_, v in which.items() if k.endswith(s_)), k)
                parts.append('%s: %s' % (tag, '; '.join(choices(k))))
        else:
            parts.append('; '.join(choices(keys[0])))
    return ' &mdash; '.join(html.escape(p) for p in parts)
def title(key):
    m = re.search(r'TitleString=([^)]*)', body(key + '_Style')[0]); return m.group(1) if m else key
NAV = '<nav><a href="index.html">Contents</a><a href="connect.html">Connecting</a><a href="clone.html">Read, save, write</a><a href="sheets.html">Sheets</a><a href="warnings.html">Warnings</a><a href="maker.html">Maker mode</a><a href="printing.html">Printing</a><a href="cli.html">Command line</a></nav>'
SHEETS = [
 ('GI_Sheet_Overview', 'The first line of the tree. The clone comment is stored in the radio and shown by <b>Radio information</b>; use it to note the customer or fleet. The memory lines say whether the channels are kept in banks of 16 or in one free list, and how many are in use.', 'all'),
 ('GI_Sheet_Mch_Top', '<b>Memory channels</b>. Choose banks (16 channels each; 8 banks on the 128-channel models, 16 on the others) or one free list of all channels. The tree shows one node per bank, or one node <b>All channels</b>, below this node, and a <b>Banks</b> node for the bank settings.', 'all'),
 ('GI_Sheet_Bank16', '<b>Banks</b>. For each bank: whether it is a SmarTrunk bank (the tree shows its icon in another colour and the channel sheet says "(SmarTrunk)") and how many of its channels are in use.', 'all'),
 ('GI_Sheet_Mch_Lmr', '<b>Bank n</b> / <b>All channels</b>: one row per memory channel, numbered bank-channel in bank mode. The columns from <i>Form</i> to <i>RX codes</i> (5-tone signalling of the channel) appear on the PMR models only, the <i>MSK</i> columns on the Nurv models only. On a Nurv model a channel is analogue or MSK digital; the cells that do not apply to the channel show "----". The <i>Attr</i> column marks the priority channels A and B and the emergency channel E; <kbd>Enter</kbd> on it opens the list of marks.', 'all'),
 ('GI_Sheet_Scan', '<b>Scan lists</b>: ten scan lists with their mode and name; a channel joins lists in its <i>Scan lists</i> cell. Below: the scan timers.', 'all'),
 ('GI_Sheet_Dtmf', '<b>DTMF memories</b>: ten DTMF codes of up to 16 digits (0-9, A-D, *, #) with names, and the DTMF timing.', 'all'),
 ('GI_Sheet_CTone', '<b>Continuous tones</b>: nine receive/transmit tone pairs (CTCSS or DTCS) that other functions refer to.', 'all'),
 ('GI_Sheet_2Tone_Code', '<b>2-tone codes</b>: the decode frequencies of the 2-tone codes and what happens when one is received (bell, answer back, external output, stun, scan). Row 0 is a special row: its cells that do not apply show "----".', 'all'),
 ('GI_Sheet_2Tone_Tx', '<b>2-tone transmit</b>: the tones the radio sends. With code type 0 only the first tone is sent.', 'all'),
 ('GI_Sheet_5Tone_Rx', '<b>5-tone receive codes</b>: codes of up to seven digits the radio answers to (+ stands for any digit, * for the repeat tone) and the reaction to each. Row 0 is a special row: its cells that do not apply show "----".', 'all'),
 ('GI_Sheet_5Tone_Tx', '<b>5-tone transmit codes</b>: 32 codes the radio sends, with the digits the user may type.', 'all'),
 ('GI_Sheet_5Tone_Common', '<b>5-tone common settings</b>: tone lengths, link timers and the special tones.', 'all'),
 ('GI_Sheet_UserTone', '<b>User tones</b> (PMR models): 15 tone frequencies with their decode windows; the first nine also have period, no-tone timer and length. A decode high frequency below the low one is marked as a warning.', 'PMR'),
 ('GI_Sheet_Msk_AdrRange', '<b>MSK address plan</b> (Nurv models): the group start address divides the 4096 addresses into individual addresses (below it) and group addresses (from it). The killer address must be an individual address.', 'Nurv'),
 ('GI_Sheet_Msk_IdGroup', '<b>MSK own ID groups</b> (Nurv models): group 0 is the own individual address, groups 1-7 are group addresses; an address outside its range is an error.', 'Nurv'),
 ('GI_Sheet_Msk_CallList', '<b>MSK call list</b> (Nurv models): 32 stations the user can call.', 'Nurv'),
 ('GI_Sheet_Msk_Status', '<b>MSK status messages</b> (Nurv models): 23 status messages with their texts and alerts.', 'Nurv'),
 ('GI_Sheet_Msk_ShortTxt', '<b>MSK short text messages</b> (Nurv models): four prepared text messages.', 'Nurv'),
 ('GI_Sheet_Msk_TimingErr', '<b>MSK timing and errors</b> (Nurv models): retries and acknowledge timing of the data protocol.', 'Nurv'),
 ('GI_Sheet_Msk_Cfg', '<b>MSK configuration</b> (Nurv models): encoder, decoder, status and GPS reporting. A fixed base ID must lie below the group start address.', 'Nurv'),
 ('GI_Sheet_KeyDisp', '<b>Keys and display</b>: the function of every programmable key (functions marked /H or /L switch an output high or low), the microphone hanger, beeps and the display.', 'all'),
 ('GI_Sheet_Common', '<b>Common settings</b>: passwords, squelch and volume, the timers, set-mode access, emergency input and the serial data port.', 'all'),
 ('GI_Sheet_Scrambler', '<b>Scrambler</b>: settings of the voice scrambler option; they appear only when the radio reports the option.', 'all'),
 ('GI_Sheet_Expert', '<b>Expert settings</b>: scan speed, tone details, emergency switch timing and external devices. Change them only when you know why.', 'all'),
 ('GI_Sheet_CEdit', '<b>User characters</b>: sixteen characters of 5 x 8 dots that names and messages can use. <kbd>Enter</kbd> opens the character editor: the left button sets dots, the right button clears them; the tool bar switches between pen, rectangle and shift.', 'all'),
 ('GI_Sheet_Maker', '<b>Maker settings</b> (maker mode only; see <a href="maker.html">Maker mode</a>): factory alignment of squelch, tones, power and deviation.', 'maker'),
]
out = ['<!DOCTYPE html>', '<html lang="en">', '<head>', '<meta charset="utf-8">',
       '<title>The sheets - KT-R3300 Clone Programmer</title>', '<link rel="stylesheet" href="style.css">', '</head>', '<body>', NAV,
       '<h1>The sheets</h1>',
       '<p>Each node of the tree opens one sheet. The tree shows only the sheets of the current model: the user tones on PMR models, the MSK sheets on the Nurv models, the maker settings in maker mode. The first row and column of a sheet stay in place while you scroll. Numbers with a unit are typed without it.</p>',
       '<ul>']
for key, desc, _ in SHEETS:
    out.append('<li><a href="#%s">%s</a></li>' % (key, html.escape(title(key))))
out.append('</ul>')
for key, desc, who in SHEETS:
    out.append('<h2 id="%s">%s</h2>' % (key, html.escape(title(key))))
    out.append('<p>%s</p>' % desc)
    if key == 'GI_Sheet_Msk_AdrRange':
        out.append('<table><tr><th>Setting</th><th>Range and unit</th></tr>'
                   '<tr><td>Individual addresses</td><td>0000 up to the group start - 1 (follows the group start)</td></tr>'
                   '<tr><td>Group addresses</td><td>from the group start (type it, 0-4095) up to 4095</td></tr>'
                   '<tr><td>Common address</td><td>0-4095</td></tr>'
                   '<tr><td>Killer address</td><td>an individual address (below the group start)</td></tr>'
                   '<tr><td>Country code</td><td>0-7</td></tr></table>')
        continue
    cells = body(key + '_Cells')
    hdr = [text(c) for c in re.split(r'(?<!\\)\|', cells[0])]
    if hdr[:1] == ['Setting']:
        out.append('<table><tr><th>Setting</th><th>Range and unit</th></tr>')
        for l in cells[1:]:
            if l.startswith(':'): continue
            parts = re.split(r'(?<!\\)\|', l)
            if '$Sec' in parts[0]:
                out.append('<tr><th colspan="2">%s</th></tr>' % html.escape(text(parts[0])))
            elif '$HdL' in parts[0]:
                out.append('<tr><td>%s</td><td>%s</td></tr>' % (html.escape(text(parts[0])), describe(parts[1], text(parts[2]) if len(parts) > 2 else '')))
        out.append('</table>')
    else:
        heads = [text(c) for c in re.split(r'(?<!\\)\|', cells[0])]
        row = next((l for l in cells if 'LoopFrom' not in l and '@ch0' in l), '')
        rowcells = re.split(r'(?<!\\)\|', row)
        out.append('<table><tr><th>Column</th><th>Values</th></tr>')
        for h, c in zip(heads, rowcells):
            if not h or h == 'No.' or h == 'Ch': continue
            out.append('<tr><td>%s</td><td>%s</td></tr>' % (html.escape(h), describe(c, '')))
        out.append('</table>')
        extra = [l for l in cells if '$HdL' in l]
        if extra:
            out.append('<table><tr><th>Setting</th><th>Range and unit</th></tr>')
            for l in extra:
                parts = re.split(r'(?<!\\)\|', l)
                out.append('<tr><td>%s</td><td>%s</td></tr>' % (html.escape(text(parts[0])), describe(parts[1], text(parts[2]) if len(parts) > 2 else '')))
            out.append('</table>')
out += ['<h2>Lists</h2>', '<p><kbd>Enter</kbd> on a cell with a fixed set of values opens its list; the list opens on the current value. Tone cells list the 52 CTCSS tones (62.5 Hz to 254.1 Hz, and off) and the 104 DTCS codes. Name cells open a text box with a palette of the characters the radio can show, the user characters included, and a preview as the radio draws it.</p>',
        '</body>', '</html>']
open(os.path.join(ROOT, 'data', 'manual', 'sheets.html'), 'w', encoding='utf-8').write('\n'.join(out) + '\n')
