/*
 * Holds the fixed name tables used by the definitions (categories, labels, colours, charsets, font
 * styles and pitches) and the chained hash table that looks names up. NameHashTable keeps one
 * singly linked chain of owned entries per bucket, chosen by BucketOf, and reports a second insert
 * of the same name. Categories and labels are loaded into one shared table on first use, so their
 * Find functions check each hit against their own name array. Colours get a table of their own,
 * built once, while charsets, styles and pitches are searched linearly. The Find functions return
 * -1 for unknown names, and CategoryId and LabelId pass such names to FatalStopF.
 */
#include "definitions/NameTables.h"

#include "base/FatalStop.h"

#include <cstring>

// Id order is binding: ids are stored in definitions by position.
const char* const kCategoryNames[kCategoryCount] = {
    "CT_Null",
    "CT_PopupMenu",
    "CT_Mch",
    "CT_CEdit",
    "CT_DTMF",
    "CT_Scan",
    "CT_CTone",
    "CT_RX_Code",
    "CT_TX_Code",
    "CT_2T_Code",
    "CT_2T_Tx",
    "CT_UserTone",
    "CT_MSK_AdrRange",
    "CT_MSK_IdGroup",
    "CT_MSK_CallList",
    "CT_MSK_Msg_Status",
    "CT_MSK_Msg_ShortTxt",
    "CT_MSK_TimingErr",
    "CT_MSK_Cfg",
};
// Each label's id is its index in this array; the range comments give the first and last id of
// each group of ten, and the final group runs from 380 to 384.
const char* const kLabelNames[kLabelCount] = {
    // 0-9
    "CL_Null",
    "Flex0",
    "Flex1",
    "FlexMark",
    "FlexDtcs",
    "FlexKeyOpt",
    "CL_Menu_File_New",
    "CL_Menu_File_Open",
    "CL_Menu_File_Save",
    "CL_Menu_File_SaveAs",
    // 10-19
    "CL_Menu_File_Print_Current",
    "CL_Menu_File_Print_All",
    "CL_Menu_File_Recent",
    "CL_Menu_File_Exit",
    "CL_Menu_Edit_Top",
    "CL_Menu_View_FontSize",
    "CL_Menu_View_ToolBar",
    "CL_Menu_Port_Com",
    "CL_Menu_Port_Usb",
    "CL_Menu_Port_SpeedHigh",
    // 20-29
    "CL_Menu_Clone_Read",
    "CL_Menu_Clone_Write",
    "CL_Menu_Clone_Info",
    "CL_Model_Lmr128",
    "CL_Model_Lmr256",
    "CL_Model_Pmr128",
    "CL_Model_Pmr256",
    "CL_Model_NurvLmr",
    "CL_Model_NurvPmr",
    "CL_Help_About",
    // 30-39
    "CL_Help_Contents",
    "CL_Menu_Debug_Compare",
    "CL_Menu_Debug_CorrectComp",
    "CL_Menu_Debug_Window",
    "CL_Menu_Debug_EeWindow",
    "CallSheet",
    "CL_Check_Mch",
    "CL_Check_KeyDisp",
    "CL_Check_Common",
    "CL_Check_User_Tone_Encode",
    // 40-49
    "CL_Check_Msk_IdRange",
    "CL_Check_Msk_OwnIdGroup",
    "CL_Check_Msk_Config",
    "CL_CloneInfo_Model",
    "CL_CloneInfo_Revision",
    "CL_CloneInfo_Comment",
    "CL_CloneInfo_PllRef",
    "CL_CloneInfo_Option",
    "CL_CloneInfo_OverVolt",
    "CL_CloneInfo_Esn",
    // 50-59
    "CL_EeDebugWin_Adr",
    "CL_EeDebugWin_0",
    "CL_EeDebugWin_1",
    "CL_EeDebugWin_2",
    "CL_EeDebugWin_3",
    "CL_EeDebugWin_4",
    "CL_EeDebugWin_5",
    "CL_EeDebugWin_6",
    "CL_EeDebugWin_7",
    "CL_EeDebugWin_8",
    // 60-69
    "CL_EeDebugWin_9",
    "CL_EeDebugWin_A",
    "CL_EeDebugWin_B",
    "CL_EeDebugWin_C",
    "CL_EeDebugWin_D",
    "CL_EeDebugWin_E",
    "CL_EeDebugWin_F",
    "CL_PMenu_NoItem",
    "CL_PMenu_Edit",
    "CL_PMenu_Copy",
    // 70-79
    "CL_PMenu_Paste",
    "CL_PMenu_CarryUp",
    "CL_PMenu_CarryDown",
    "CL_PMenu_Clear",
    "CL_PMenu_Delete",
    "CL_PMenu_Insert",
    "CL_Misc_ChNo_0Base",
    "CL_Misc_ChNo_1Base",
    "CL_Misc_QuarterPillar",
    "CL_Misc_SubCategory",
    // 80-89
    "CL_Bank_SelBankFree",
    "CL_Bank_SmarTrunk",
    "CL_Bank_UsedQty",
    "CL_Bank_UsedTotal",
    "CL_Bank_UsedLeft",
    "CL_Mch_No",
    "CL_Mch_CH_Atr",
    "CL_Mch_Inh",
    "CL_Mch_Freq_R",
    "CL_Mch_Freq_T",
    // 90-99
    "CL_Mch_TxInh",
    "CL_Mch_Nar",
    "CL_Mch_CTone_R",
    "CL_Mch_CTone_T",
    "CL_Mch_Text",
    "CL_Mch_Tot",
    "CL_Mch_RfPo",
    "CL_Mch_Lockout",
    "CL_Mch_ScanList",
    "CL_Mch_ScanInc",
    // 100-109
    "CL_Mch_AutoReset",
    "CL_Mch_2Tone",
    "CL_Mch_Log",
    "CL_Mch_Moni",
    "CL_Mch_Sel",
    "CL_Mch_Call",
    "CL_Mch_Ptt",
    "CL_Mch_ChMute",
    "CL_Mch_Form",
    "CL_Mch_Rpt_C",
    // 110-119
    "CL_Mch_Rpt_L",
    "CL_Mch_Stn_C",
    "CL_Mch_Stn_L",
    "CL_Mch_ID_C",
    "CL_Mch_ID_L",
    "CL_Mch_Pos",
    "CL_Mch_RxCNo",
    "CL_Mch_Msk_Sig",
    "CL_Mch_Msk_Log",
    "CL_Mch_Msk_SendStatus",
    // 120-129
    "CL_Mch_Msk_Rpt",
    "CL_Mch_Msk_Stn",
    "CL_Mch_Msk_RxCNo",
    "CL_Mch_Scrm_On",
    "CL_Mch_Scrm_Code",
    "CL_Msk_AdrRange_Individual",
    "CL_Msk_AdrRange_Group",
    "CL_Msk_AdrRange_Common",
    "CL_Msk_AdrRange_CountryCode",
    "CL_Msk_AdrRange_Killer",
    // 130-139
    "CL_Msk_IdGroup_Adr",
    "CL_Msk_IdGroup_Text",
    "CL_Msk_IdGroup_Alert",
    "CL_Msk_IdGroup_Bell",
    "CL_Msk_CallList_Adr",
    "CL_Msk_CallList_Digit",
    "CL_Msk_CallList_Text",
    "CL_Msk_CallList_Update",
    "CL_Msk_CallList_Sel",
    "CL_Msk_Msg_Status_Beep",
    // 140-149
    "CL_Msk_Msg_Status_Horn",
    "CL_Msk_Msg_Status_Rriority",
    "CL_Msk_Msg_Status_Selection",
    "CL_Msk_Msg_Status_Text_Rx",
    "CL_Msk_Msg_Status_Text_Tx",
    "CL_Msk_Msg_ShortTxtTxMsg_1",
    "CL_Msk_Msg_ShortTxtTxMsg_2",
    "CL_Msk_Msg_ShortTxtTxMsg_3",
    "CL_Msk_TimingErr_NA",
    "CL_Msk_TimingErr_ND",
    // 150-159
    "CL_Msk_TimingErr_NM",
    "CL_Msk_TimingErr_NR",
    "CL_Msk_TimingErr_TAC",
    "CL_Msk_TimingErr_TOF",
    "CL_Msk_TimingErr_TOI",
    "CL_Msk_TimingErr_TWF",
    "CL_Msk_TimingErr_TWI",
    "CL_Msk_TimingErr_TRV",
    "CL_Msk_TimingErr_TS1",
    "CL_Msk_TimingErr_TS2",
    // 160-169
    "CL_Msk_TimingErr_TS3",
    "CL_Msk_TimingErr_TI",
    "CL_Msk_TimingErr_N1",
    "CL_Msk_TimingErr_N2",
    "CL_Msk_TimingErr_K",
    "CL_Msk_TimingErr_TT",
    "CL_Msk_TimingErr_dTT",
    "CL_Msk_TimingErr_TC",
    "CL_Msk_TimingErr_TF",
    "CL_Msk_TimingErr_TV",
    // 170-179
    "CL_Msk_TimingErr_T3",
    "CL_Msk_TimingErr_LetAck",
    "CL_Msk_TimingErr_LetCall",
    "CL_Msk_Cfg_Enc_PttCall",
    "CL_Msk_Cfg_Enc_PreEmphasis",
    "CL_Msk_Cfg_Enc_SyncvWord",
    "CL_Msk_Cfg_Enc_PttSideTone",
    "CL_Msk_Cfg_Dec_BeepRepeatTimer",
    "CL_Msk_Cfg_Dec_MuteMskTone",
    "CL_Msk_Cfg_Dec_DurationTimer",
    // 180-189
    "CL_Msk_Cfg_Status_FixBaseId",
    "CL_Msk_Cfg_Status_Send_PrioA",
    "CL_Msk_Cfg_Status_Send_Base",
    "CL_Msk_Cfg_Status_Send_On",
    "CL_Msk_Cfg_Status_Send_Off",
    "CL_Msk_Cfg_Status_Send_Dim",
    "CL_Msk_Cfg_Gps_Enable",
    "CL_Msk_Cfg_Gps_FixBaseId",
    "CL_Msk_Cfg_Gps_Send_Base",
    "CL_Msk_Cfg_Gps_Auto",
    // 190-199
    "CL_Msk_Cfg_Gps_TimeMarker",
    "CL_Msk_Cfg_Gps_IntervalTimer",
    "CL_Msk_Cfg_Gps_Send_Call",
    "CL_Msk_Cfg_Gps_Send_Logoff",
    "CL_Msk_Cfg_Gps_Send_Status",
    "CL_Msk_Cfg_Gps_Send_Sdm",
    "CL_Msk_Cfg_Gps_Send_Ack",
    "CL_Msk_Cfg_Gps_Send_Emer",
    "CL_Msk_Cfg_Gps_Sentence",
    "CL_KeyDisp_Key_UP",
    // 200-209
    "CL_KeyDisp_Key_DOWN",
    "CL_KeyDisp_Key_P0",
    "CL_KeyDisp_Key_P1",
    "CL_KeyDisp_Key_P2",
    "CL_KeyDisp_Key_P3",
    "CL_KeyDisp_Key_P4",
    "CL_KeyDisp_Key_OPF0",
    "CL_KeyDisp_Key_OPF1",
    "CL_KeyDisp_Key_OPF2",
    "CL_KeyDisp_Key_OPS1",
    // 210-219
    "CL_KeyDisp_Key_OPS2",
    "CL_KeyDisp_Hanger_Moni",
    "CL_KeyDisp_Hanger_Scan",
    "CL_KeyDisp_Hanger_ClearDown",
    "CL_KeyDisp_BeepOnOff",
    "CL_KeyDisp_BeepLev",
    "CL_KeyDisp_BeepVol",
    "CL_KeyDisp_RfPoSel",
    "CL_KeyDisp_OpeningText",
    "CL_KeyDisp_MrCodeDisp_Pmr",
    // 220-229
    "CL_KeyDisp_Tenkey_Select",
    "CL_KeyDisp_Tenkey_SmarTrunk",
    "CL_KeyDisp_Light",
    "CL_KeyDisp_Contrast",
    "CL_KeyDisp_PrioA_SwON",
    "CL_KeyDisp_PrioA_ClearDown",
    "CL_KeyDisp_PrioA_Hanger",
    "CL_KeyDisp_PowerSW",
    "CL_Dtmf_Code",
    "CL_Dtmf_Text",
    // 230-239
    "CL_Dtmf_DtmfTimer",
    "CL_Dtmf_FirstTimer",
    "CL_Dtmf_MarkTimer",
    "CL_Continuous_Tone_RX",
    "CL_Continuous_Tone_TX",
    "CL_ScanList_ScanMode",
    "CL_ScanList_Text",
    "CL_ScanList_DispText",
    "CL_Scan_Common_StopTimer",
    "CL_Scan_Common_ResumeTimer",
    // 240-249
    "CL_Scan_Common_PwrOnScan",
    "CL_Scan_Common_AutoCh_Pmr",
    "CL_2T_Freq1st",
    "CL_2T_Freq2nd",
    "CL_2T_Group_Call",
    "CL_2T_Text",
    "CL_2T_Bell",
    "CL_2T_ANS",
    "CL_2T_EXO",
    "CL_2T_Beep",
    // 250-259
    "CL_2T_AutoTx",
    "CL_2T_Stun",
    "CL_2T_Scan",
    "CL_2T_NotoneTimer",
    "CL_2T_GroupTimer",
    "CL_2T_ExoTimer",
    "CL_2T_BeepRepeatTimer",
    "CL_2T_AutoTxTimer",
    "CL_2T_Code_Type",
    "CL_2T_1st_Freq",
    // 260-269
    "CL_2T_1st_Period",
    "CL_2T_2nd_Freq",
    "CL_2T_2nd_Period",
    "CL_5TRx_RxCode",
    "CL_5TRx_Text",
    "CL_5TRx_IdDec",
    "CL_5TRx_Bell",
    "CL_5TRx_EmerCancel",
    "CL_5TRx_Abc",
    "CL_5TRx_Exo",
    // 270-279
    "CL_5TRx_Beep",
    "CL_5TRx_AutoTx",
    "CL_5TRx_Aud",
    "CL_5TRx_Stun",
    "CL_5TRx_Scan",
    "CL_5TRx_LinkATimer",
    "CL_5TRx_CompareDigit",
    "CL_5TRx_IdDecodeTimer",
    "CL_5TRx_ExoTimer",
    "CL_5TRx_BeepRepeatTimer",
    // 280-289
    "CL_5TRx_AutoTxTimer",
    "CL_5TTx_TxCode",
    "CL_5TTx_InputDigit",
    "CL_5TTx_Text",
    "CL_5TTx_Update",
    "CL_5TTx_AbcDec",
    "CL_5TTx_AbcAud",
    "CL_5TTx_Sel",
    "CL_5TTx_LongToneTimer",
    "CL_5TTx_LinkRTimer",
    // 290-299
    "CL_5TTx_Link_1Timer",
    "CL_5TTx_Link_2Timer",
    "CL_5TTx_Lead_out_DelayTimer",
    "CL_5TTx_AbcDecTimer",
    "CL_5TTx_SpTone_Group",
    "CL_5TTx_SpTone_Repeat",
    "CL_5TTx_SpTone_Link2",
    "CL_5TTx_PTTCallIna",
    "CL_5TTx_DispDigit",
    "CL_FBits",
    // 300-309
    "CL_UTone_Encode",
    "CL_UTone_DecLow",
    "CL_UTone_DecHigh",
    "CL_UTone_TonePeriod",
    "CL_UTone_NotoneTimer",
    "CL_UTone_Length",
    "CL_Comm_CloneComment1",
    "CL_Comm_CloneComment2",
    "CL_Comm_UserPassword",
    "CL_Comm_PwrOnPassword",
    // 310-319
    "CL_Comm_DealerPasscode",
    "CL_Comm_EmerIn",
    "CL_Comm_AfMinLev",
    "CL_Comm_SqlLev",
    "CL_Comm_RXAfSwitch",
    "CL_Comm_AutoResetTimerA",
    "CL_Comm_AutoResetTimerB",
    "CL_Comm_InactiveTimer",
    "CL_Comm_Tot_Timer",
    "CL_Comm_Tot_PenaltyTimer",
    // 320-329
    "CL_Comm_Tot_IdOut",
    "CL_Comm_Tot_Beep",
    "CL_Comm_LockoutPenaltyTimer",
    "CL_Comm_CTCSS_ReverseBurstTimer",
    "CL_Comm_SetModeAccess",
    "CL_Comm_IniSetModeAccess",
    "CL_Comm_TRDataOut",
    "CL_Comm_RS232C_SPPED",
    "CL_Comm_RS232C_FFSK",
    "CL_Comm_SdmOut",
    // 330-339
    "CL_Comm_RS232C_Mode",
    "CL_Comm_Scrm_Type",
    "CL_Comm_Scrm_SyncCapture",
    "CL_Comm_Scrm_GroupCode",
    "CL_Comm_Scrm_TStartTiming",
    "CL_Exp_ScanTimer_Fast",
    "CL_Exp_ScanTimer_Slow",
    "CL_Exp_DtcsInv_Tx",
    "CL_Exp_DtcsInv_Rx",
    "CL_Exp_UserCtcss",
    // 340-349
    "CL_Exp_CtcssMoniSw",
    "CL_Exp_EmerSwOnTimer",
    "CL_Exp_EmerSwOffTimer",
    "CL_Exp_Emer_StartRepeat",
    "CL_Exp_RxExo_On",
    "CL_Exp_RxExo_Delay",
    "CL_Exp_ExPttDelay",
    "CL_Exp_ToneMuteExPtt",
    "CL_Exp_BeepFreq_Low",
    "CL_Exp_BeepFreq_High",
    // 350-359
    "CL_Exp_Qx417SyncWord",
    "CL_Exp_Qx417LinkTimer",
    "CL_Exp_ExtModuration",
    "CL_Pcg",
    "CL_Maker_SqlDelay_Op",
    "CL_Maker_SqlDelay_ResetTimer",
    "CL_Maker_Sql_SigDetTimer",
    "CL_Maker_Sql_NoiseDetTimer",
    "CL_Maker_CtcssToneBurst",
    "CL_Maker_CtcssDec_Attack",
    // 360-369
    "CL_Maker_CtcssDec_Release",
    "CL_Maker_CtcssDec_PS",
    "CL_Maker_PllFastTimer_Tx",
    "CL_Maker_PllFastTimer_Rx",
    "CL_Maker_Dtcs_TxPolar",
    "CL_Maker_Dtcs_RxPolar",
    "CL_Maker_Dtcs_Decode",
    "CL_Maker_Power_High",
    "CL_Maker_Power_Low2",
    "CL_Maker_Power_Low1",
    // 370-379
    "CL_Maker_IfFreq",
    "CL_Maker_MuteTimer_Tx",
    "CL_Maker_MuteTimer_Rx",
    "CL_Maker_TxDelayTimer",
    "CL_Maker_RfPwrDelayTimer",
    "CL_Maker_Dev_Tx",
    "CL_Maker_Dev_Dtcs",
    "CL_Maker_Dev_Ctcss",
    "CL_Maker_Dev_Vco",
    "CL_Maker_SetModeAccess",
    // 380-384
    "CL_Scrm_Type",
    "CL_Scrm_GroupCode",
    "CL_Scrm_SyncCapture",
    "CL_Scrm_ToneStartTiming",
    "CL_Scrm_Code",
};
// Plain colours are 0x00BBGGRR values, and system colours are 0x80000000 plus a scheme index.
// ColourTable stores the values as int, so the high-bit ones pass through as negative ints, and
// ColourByName casts them back unchanged. Several names share one value, such as clDkGray and
// clGray, or clLtGray and clSilver. Lookups match the spellings here exactly.
const NamedColour kColourNames[kColourCount] = {
    {"clAqua", 0x00FFFF00u},
    {"clBackground", 0x80000001u},
    {"clBlack", 0x00000000u},
    {"clActiveCaption", 0x80000002u},
    {"clBlue", 0x00FF0000u},
    {"clInactiveCaption", 0x80000003u},
    {"clDkGray", 0x00808080u},
    {"clMenu", 0x80000004u},
    {"clFuchsia", 0x00FF00FFu},
    {"clWindow", 0x80000005u},
    {"clGray", 0x00808080u},
    {"clWindowFrame", 0x80000006u},
    {"clGreen", 0x00008000u},
    {"clMenuText", 0x80000007u},
    {"clLime", 0x0000FF00u},
    {"clWindowText", 0x80000008u},
    {"clLtGray", 0x00C0C0C0u},
    {"clCaptionText", 0x80000009u},
    {"clMaroon", 0x00000080u},
    {"clActiveBorder", 0x8000000Au},
    {"clNavy", 0x00800000u},
    {"clInactiveBorder", 0x8000000Bu},
    {"clOlive", 0x00008080u},
    {"clAppWorkSpace", 0x8000000Cu},
    {"clPurple", 0x00800080u},
    {"clHighlight", 0x8000000Du},
    {"clRed", 0x000000FFu},
    {"clHightlightText", 0x8000000Eu},
    {"clSilver", 0x00C0C0C0u},
    {"clBtnFace", 0x8000000Fu},
    {"clTeal", 0x00808000u},
    {"clBtnShadow", 0x80000010u},
    {"clWhite", 0x00FFFFFFu},
    {"clGrayText", 0x80000011u},
    {"clYellow", 0x0000FFFFu},
    {"clBtnText", 0x80000012u},
    {"clInactiveCaptionText", 0x80000013u},
    {"clBtnHighlight", 0x80000014u},
};
// CharsetByName searches this list in order. The numbers are what FontDesc::charset holds, whose
// default of 1 is the DEFAULT_CHARSET entry.
const NamedValue kCharsetNames[] = {
    {"ANSI_CHARSET", 0},
    {"DEFAULT_CHARSET", 1},
    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},
    {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},
    {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162},
    {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},
    {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// A bucket count of zero or less falls back to 1031, the same default BucketOf applies;
// overlapMessage is kept so that Insert can report a duplicate name with it.
NameHashTable::NameHashTable(int buckets, const char* overlapMessage)
    : buckets_(static_cast<size_t>(buckets > 0 ? buckets : 1031)), overlap_(overlapMessage) {}

// Each assignment moves the head's next link into the head, so the old head is destroyed with an
// empty chain behind it and never recurses into its successors.
NameHashTable::~NameHashTable() {
    // Unlink iteratively so long buckets cannot overflow the stack.
    for (auto& head : buckets_) {
        while (head) head = std::move(head->next);
    }
}

// Spreads a name over the buckets with a running value h that doubles at each byte and then adds a
// step s and the byte itself. s starts at half the bucket count, halves whenever the following
// byte is odd, and restarts at half once it reaches zero. Example with 1031 buckets and "ab": s is
// 515, so 'a' gives h = 515 + 97 = 612. The next byte 'b' is even, so s stays. Then 'b' gives 1224
// + 515 + 98 = 1837, and 1837 % 1031 = 806.
int NameHashTable::BucketOf(std::string_view name, int buckets) {
    // Same fallback as the constructor, so the bucket count can never be zero in the modulo below.
    if (buckets <= 0) buckets = 1031;
    uint32_t h = 0;
    uint32_t s = static_cast<uint32_t>(buckets / 2);
    for (size_t i = 0; i < name.size(); ++i) {
        // Bytes are read as signed, so bytes from 0x80 upward reduce h. The unsigned arithmetic
        // wraps modulo 2^32, both here and for long names.
        const int c = static_cast<signed char>(name[i]);
        h = 2u * h + s + static_cast<uint32_t>(c);
        // The byte after the last one is the terminator: lowest bit clear.
        const unsigned char next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (next & 1u) {
            s /= 2;
            if (s == 0) s = static_cast<uint32_t>(buckets / 2);
        }
    }
    // The modulo keeps the result between 0 and buckets - 1, which Insert and Find use directly as
    // the index into buckets_.
    return static_cast<int>(h % static_cast<uint32_t>(buckets));
}

void NameHashTable::Insert(std::string_view name, int value) {
    // A name that is already present is reported through FatalStop with the table's overlap
    // message.
    if (Find(name)) FatalStop(overlap_);
    auto& head = buckets_[static_cast<size_t>(BucketOf(name, Buckets()))];
    auto e = std::make_unique<Entry>();
    e->name.assign(name);
    e->value = value;
    // The new entry goes to the front of its bucket's chain and takes over the old chain as its
    // next link, so inserting is constant time.
    e->next = std::move(head);
    head = std::move(e);
}

// Walks only the chain that BucketOf selects and compares whole names. The returned pointer
// addresses the value inside its heap-allocated entry, which later inserts only relink and never
// move.
const int* NameHashTable::Find(std::string_view name) const {
    for (const Entry* e = buckets_[static_cast<size_t>(BucketOf(name, Buckets()))].get(); e; e = e->next.get()) {
        if (e->name == name) return &e->value;
    }
    return nullptr;
}

namespace {
// Categories and labels share one table; each half is filled on its first use.
struct NameIdTable {
    // Shared by categories and labels, so a lookup for one kind of name can hit an entry of the
    // other kind; FindCategoryId and FindLabelId filter out such hits.
    NameHashTable table{1031};
    // CategoryTable and LabelTable set these flags before inserting their names, so each half is
    // loaded at most once.
    bool categories = false;
    bool labels = false;
};

// Function-local static: built on the first call and shared by every later call.
NameIdTable& Names() {
    static NameIdTable t;
    return t;
}

const NameHashTable& CategoryTable() {
    auto& t = Names();
    if (!t.categories) {
        t.categories = true;
        // Category ids are their positions in kCategoryNames, which is the value each name is
        // stored with.
        for (int i = 0; i < kCategoryCount; ++i) t.table.Insert(kCategoryNames[i], i);
    }
    return t.table;
}

const NameHashTable& LabelTable() {
    auto& t = Names();
    if (!t.labels) {
        t.labels = true;
        // Labels go into the same table as categories, so a label spelled exactly like a category
        // would trip the duplicate check in Insert.
        for (int i = 0; i < kLabelCount; ++i) t.table.Insert(kLabelNames[i], i);
    }
    return t.table;
}

const NameHashTable& ColourTable() {
    // The lambda runs only on the first call. The table, with 101 buckets, is allocated on the
    // heap and kept for the rest of the program.
    static NameHashTable* table = [] {
        auto* t = new NameHashTable(101);
        for (const auto& c : kColourNames) t->Insert(c.name, static_cast<int>(c.value));
        return t;
    }();
    return *table;
}
}  // namespace

int FindCategoryId(std::string_view name) {
    // An empty name stands for no category and is not looked up.
    if (name.empty()) return kCategoryNone;
    // Example: "Flex0" is a label stored with value 1, which passes the range check, but
    // kCategoryNames[1] is "CT_PopupMenu", so the name check fails and -1 is returned. A label
    // whose value is at least kCategoryCount fails the range check first, which also keeps the
    // array index in bounds.
    const int* v = CategoryTable().Find(name);
    // The table also holds labels once they are in use: accept categories only.
    return v && *v < kCategoryCount && name == kCategoryNames[*v] ? *v : -1;
}

int FindLabelId(std::string_view name) {
    if (name.empty()) return kLabelNone;
    // If only labels are loaded, a category name is simply not found. Once both halves are loaded,
    // a category hit such as "CT_Mch" (value 2) does not match kLabelNames[2], "Flex1", and is
    // rejected.
    const int* v = LabelTable().Find(name);
    return v && name == kLabelNames[*v] ? *v : -1;
}

int CategoryId(std::string_view name) {
    int id = FindCategoryId(name);
    // %.*s prints exactly the view's bytes, because a string_view need not end in a terminator.
    if (id < 0) FatalStopF("Cannot use the specified category.\n'%.*s'", static_cast<int>(name.size()), name.data());
    return id;
}

int LabelId(std::string_view name) {
    int id = FindLabelId(name);
    // Same handling as CategoryId, applied to labels, with its own message.
    if (id < 0) FatalStopF("Cannot use the specified cell.\n'%.*s'", static_cast<int>(name.size()), name.data());
    return id;
}

// Ids out of range, negative ones included, give an empty string instead of reading outside the
// arrays.
const char* CategoryName(int id) { return id >= 0 && id < kCategoryCount ? kCategoryNames[id] : ""; }
const char* LabelName(int id) { return id >= 0 && id < kLabelCount ? kLabelNames[id] : ""; }

// out is written only when the name is found, so a caller can preset a default value.
bool ColourByName(std::string_view name, uint32_t& out) {
    const int* v = ColourTable().Find(name);
    if (!v) return false;
    out = static_cast<uint32_t>(*v);
    return true;
}

// Exact, case-sensitive comparison with each entry in turn; out stays unchanged when nothing
// matches.
bool CharsetByName(std::string_view name, int& out) {
    for (const auto& c : kCharsetNames) {
        if (name == c.name) {
            out = c.value;
            return true;
        }
    }
    return false;
}

// bit receives the one kFs value for the name; an unknown name writes nothing and returns false.
bool FontStyleByName(std::string_view name, uint8_t& bit) {
    static const NamedValue styles[] = {
        {"fsBold", kFsBold}, {"fsItalic", kFsItalic}, {"fsUnderline", kFsUnderline}, {"fsStrikeOut", kFsStrikeOut}};
    for (const auto& s : styles) {
        if (name == s.name) {
            bit = static_cast<uint8_t>(s.value);
            return true;
        }
    }
    return false;
}

// The three names map to 0, 1 and 2, which are cast straight to FontPitch; out is left untouched
// when no name matches.
bool FontPitchByName(std::string_view name, FontPitch& out) {
    static const NamedValue pitches[] = {{"fpDefault", 0}, {"fpFixed", 1}, {"fpVariable", 2}};
    for (const auto& p : pitches) {
        if (name == p.name) {
            out = static_cast<FontPitch>(p.value);
            return true;
        }
    }
    return false;
}
