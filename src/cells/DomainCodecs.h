#pragma once
// The domain codecs: frequencies, tones, texts and patterns, signalling codes
// and lists. They follow the protocol of the generic codecs (GenericCodecs.h):
// display text and caret, keys only when interactive, call.result for editor
// or dialog requests, return 1 when the value changed. Codecs that work on
// the decoded record take it from call.record; the dispatcher stores the
// record back after a change.
#include "cells/CellCall.h"

#include <cstdint>
#include <string>

class EepromImage;
struct ToneSetting;

// --- frequencies, tones, texts
int FrequencyCell(CellCall& call, bool transmit);
// Receive or transmit tone of a channel or continuous-tone record.
int ToneCell(CellCall& call, bool transmit);
int UserCtcssCell(CellCall& call);                       // image 0x1A6 / 0x1A7
int UserToneEncodeCell(CellCall& call);                  // record kind 12
int UserToneDecodeCell(CellCall& call, bool high);       // record kind 12
int UserToneLengthCell(CellCall& call, int address);     // one image byte
int BeepFrequencyCell(CellCall& call, int address);      // one image byte
int IfFrequencyCell(CellCall& call);                     // image 0x12-0x14
// A fixed-length character field (16 or 32 bytes, space padded).
int TextCell(CellCall& call, std::string& field, int length);
int CommentCell(CellCall& call, int address);            // 16 image bytes
int PatternCell(CellCall& call, int row);                // user character 16 + row
int DebugByteCell(CellCall& call, int address, const EepromImage* reference);

// --- signalling codes and lists
int DtmfCodeCell(CellCall& call);                        // record kind 6
int FiveToneCodeCell(CellCall& call, bool receive);      // record kinds 10 / 11
int CommonCodeCell(CellCall& call, int& value);          // 0-32
int TwoLevelCodeCell(CellCall& call, int& value, const std::string& firstList, const std::string& secondList);
int CellListCell(CellCall& call, int& value, const std::string& listKey, int key);
// Number set over a..b; layout is handed to the bit dialog.
int NumberSetCell(CellCall& call, int& set, int a, int b, int layout);
int DigitStringCell(CellCall& call, uint32_t& value, int digits, bool hex);
int SpecialToneDigitCell(CellCall& call, int& value, int limit);
int KeyAssignCell(CellCall& call, int address);          // image byte of the key
int ChannelAttributeCell(CellCall& call);                // record attribute byte
int TwoToneDecodeCell(CellCall& call, int tone);         // record kind 9, tone 0 or 1
int TwoToneCodeTypeCell(CellCall& call);                 // image 0x340-0x344
void MskIndividualCell(CellCall& call);                  // display only, from the plan
