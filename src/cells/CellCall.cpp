#include "cells/CellCall.h"

#include "base/NotificationHub.h"
#include "definitions/NameTables.h"

#include <cstdint>

namespace {
constexpr uint8_t kNotifyStatusText = 4;
constexpr uint32_t kClBtnFace = 0x8000000Fu;
}  // namespace

void CellCall::OpenEditor(const std::string& seed, bool caretBehind, int maxLength) {
    ctx.displayText = seed;
    ctx.editorMaxLength = maxLength > 0 ? maxLength : 0;
    const int length = static_cast<int>(seed.size());
    ctx.caretStart = caretBehind ? length : 0;
    ctx.caretLength = caretBehind ? 0 : length;
    result = kResultEditor;
}

void RefuseInput(const std::string& reason) {
    // Status texts carry the text colour in the sender and the background in the value.
    AppHub().SendNowText(kNotifyStatusText, reinterpret_cast<const void*>(static_cast<uintptr_t>(kClWindowText)),
                         static_cast<int>(kClBtnFace), reason);
}
