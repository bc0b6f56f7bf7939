// The program's dialog templates: every control with its id, kind, text, rectangle in dialog
// units, style flags and whether it is shown, in template order (which is the tab order).
// Enable states that a window sets when it starts belong to its OnInitDialog, not here.

#include <stdexcept>
#include <string>

#include "ui/DialogTemplate.h"

namespace pellicor {
namespace {

using K = ControlKind;
using namespace style;

// The default button differs from the others by its kind, DefPushButton, not by a flag. Hidden
// buttons keep the tab stop too, as visibility is a field of its own.
constexpr std::uint32_t kButton = kTabStop;
constexpr std::uint32_t kCheck = kTabStop;
// Text wider than the box scrolls sideways. Entries that only show a value add kReadOnly, which
// turns 4 + 32 + 2048 = 2084 into 2086, and they stay tab stops.
constexpr std::uint32_t kLineEdit = kBorder | kAutoHScroll | kTabStop;
// Without an edit field the user can pick a listed entry but not type another.
constexpr std::uint32_t kDropList = kDropDownList | kTabStop;
// Both node lists of the main window use this set: one row is selected at a time, and it stays
// marked while another control has the focus.
constexpr std::uint32_t kReportList = kReport | kSingleSel | kShowSelAlways | kBorder | kTabStop;

// fontFace is a string_view and copies nothing, so the face has to be text that lives as long as
// the templates, as a literal does. The same holds for captions and control texts.
constexpr const char* kShellFont = "MS Shell Dlg";

// The program's version (from the build) in the main window's title and the About box.
#ifndef PELLICOR_VERSION
#error "PELLICOR_VERSION is defined by the build"
#endif

// An entry gives id, kind, text, x, y, width and height, then optionally styles and visibility,
// which default to 0 and true. The version is joined on as an adjacent literal, so
// PELLICOR_VERSION has to be a quoted string. OK is listed before the path edits and so comes
// first in the tab order.
DialogTemplate AboutTemplate() {
    return {100,
            "About Pellicor",
            235,
            97,
            8,
            kShellFont,
            {
                {-1, K::Icon, "", 11, 11, 20, 20},
                {-1, K::Static, "Pellicor Version " PELLICOR_VERSION, 40, 10, 119, 8},
                {1, K::DefPushButton, "OK", 178, 7, 50, 16, kButton},
                {-1, K::Static, "Licence: GNU GPL, version 3 or later", 40, 26, 188, 8},
                // Where the files live: the full paths, in read-only edits that scroll and copy.
                {-1, K::Static, "Node settings:", 40, 38, 188, 8},
                {1001, K::Edit, "", 40, 48, 188, 14, kLineEdit | kReadOnly},
                {-1, K::Static, "Received files:", 40, 66, 188, 8},
                {1002, K::Edit, "", 40, 76, 188, 14, kLineEdit | kReadOnly},
            }};
}

// An id other than -1 occurs once here, but other templates reuse the numbers: 1001 is Open Port
// here and a path edit in the About box. Entries ending in false start hidden, and some lie over
// shown ones: edit 1008 covers y 255 to 269, while the log 1010 runs from 176 to 270. Combo
// heights include the dropped list, as in Windows templates: the COM port box ends at 17 + 43 =
// 60, though Open Port begins at 34.
DialogTemplate MainWindowTemplate() {
    return {102,
            "Pellicor V" PELLICOR_VERSION,
            425,
            313,
            8,
            kShellFont,
            {
                {1000, K::Static, "", 9, 275, 208, 8},
                // The status line's second line: what to do about it (an open error's hint). It
                // spans the window's width, under the lists and the log.
                {1060, K::Static, "", 9, 283, 409, 8},
                {1001, K::PushButton, "Open Port", 11, 34, 51, 12, kButton},
                {1005, K::ComboBox, "", 48, 17, 51, 43, kDropList | kVScroll},
                {1009, K::PushButton, "Send", 360, 105, 50, 14, kButton},
                {-1, K::Static, "End Device list:", 8, 166, 50, 8},
                {1010, K::Edit, "", 279, 176, 139, 94,
                 kMultiLine | kReadOnly | kBorder | kVScroll | kAutoVScroll | kTabStop},
                {-1, K::Static, "Message receive:", 279, 167, 57, 8},
                {-1, K::GroupBox, "PC System command ", 7, 3, 339, 48},
                {-1, K::Static, "Router list:", 8, 55, 36, 8},
                {1012, K::PushButton, "Refresh", 359, 144, 51, 12, kButton, false},
                {1013, K::AutoCheckBox, "Broadcast", 342, 236, 48, 10, kCheck, false},
                {1014, K::PushButton, "RSSI", 142, 163, 51, 12, kButton, false},
                {1016, K::PushButton, "Digital", 71, 34, 51, 12, kButton},
                {1017, K::AutoCheckBox, "End Device", 193, 36, 49, 10, kCheck},
                {1018, K::PushButton, "ADC", 131, 34, 51, 12, kButton},
                {1019, K::PushButton, "Baud", 301, 145, 51, 12, kButton, false},
                {1020, K::ComboBox, "", 138, 17, 51, 45, kDropList | kVScroll | kAutoHScroll},
                {-1, K::Static, "Baud rate:", 102, 20, 35, 8},
                {-1, K::Static, "COM Port:", 13, 20, 34, 8},
                {1022, K::AutoCheckBox, "Flow Control", 290, 20, 52, 10, kCheck},
                {1011, K::ListView, "", 7, 63, 265, 98, kReportList},
                {1007, K::ListView, "", 7, 174, 265, 98, kReportList},
                {1036, K::PushButton, "Edit_window_Call", 198, 161, 75, 14, kButton, false},
                {1037, K::PushButton, "Browse", 360, 90, 50, 14, kButton},
                {-1, K::Static, "File path:", 287, 65, 70, 9},
                {1038, K::Edit, "", 285, 74, 124, 14, kLineEdit | kReadOnly},
                {1039, K::Edit, "", 285, 125, 124, 14, kLineEdit, false},
                {-1, K::Static, "File save:", 287, 116, 50, 8, 0, false},
                {1008, K::Edit, "", 278, 255, 140, 14, kLineEdit, false},
                {1040, K::PushButton, "Configuration", 359, 18, 51, 12, kButton},
                {-1, K::GroupBox, "File transfer", 279, 56, 139, 90},
                {1051, K::ComboBox, "", 234, 17, 51, 45, kDropList | kVScroll},
                {-1, K::Static, "Data Mode:", 194, 20, 38, 8},
                {-1, K::GroupBox, "RS232 Host Adapter", 348, 3, 70, 48},
                {1054, K::AutoCheckBox, "Add short address", 285, 91, 75, 10, kCheck},
                // The views of the network (windows of their own), in a row under the status
                // lines, right-aligned with the buttons above; last in the tab order.
                {1061, K::PushButton, "Map", 272, 294, 44, 14, kButton},
                {1062, K::PushButton, "Trends", 319, 294, 44, 14, kButton},
                {1063, K::PushButton, "Frames", 366, 294, 44, 14, kButton},
            }};
}

// The addresses sit in read-only edits, so they can be selected but not changed. Ids 1 and 2 are
// the numbers Windows gives OK and Cancel. Tab follows the entries through the fields to these
// buttons, so a new field belongs before OK.
DialogTemplate DeviceInfoTemplate() {
    return {129,
            "Edit Device information",
            205,
            122,
            8,
            kShellFont,
            {
                {-1, K::Static, "Device name", 7, 9, 43, 8},
                {1035, K::Edit, "", 58, 7, 75, 14, kLineEdit},
                {-1, K::Static, "Baud rate", 7, 28, 43, 8},
                {1031, K::ComboBox, "", 58, 27, 75, 65, kDropList},
                {1022, K::AutoCheckBox, "Flow control", 143, 30, 55, 10, kCheck},
                {-1, K::Static, "Data Mode", 7, 47, 36, 8},
                {1051, K::ComboBox, "", 58, 45, 75, 57, kDropList},
                {-1, K::Static, "Short address", 7, 66, 47, 8},
                {1033, K::Edit, "", 58, 64, 75, 14, kLineEdit | kReadOnly},
                {-1, K::Static, "IEEE address", 7, 86, 43, 8},
                {1034, K::Edit, "", 58, 84, 75, 14, kLineEdit | kReadOnly},
                {1, K::DefPushButton, "OK", 84, 101, 50, 14, kButton},
                {2, K::PushButton, "Cancel", 145, 101, 50, 14, kButton},
            }};
}

// OK is listed first and so leads the tab order, although it is drawn near the bottom right. The
// baud rate and flow control keep the ids of the device editor, 1031 and 1022, but 1018 is Scan
// here and ADC in the main window: an id has a meaning only together with its template.
DialogTemplate AdapterConfigTemplate() {
    return {130,
            "ZigBee Configurate",
            251,
            160,
            8,
            kShellFont,
            {
                {1, K::DefPushButton, "OK", 196, 130, 50, 14, kButton},
                {1046, K::Edit, "", 61, 90, 76, 14, kLineEdit},
                {1041, K::ComboBox, "", 61, 108, 77, 52, kDropList},
                {-1, K::Static, "PAN ID:", 15, 94, 26, 8},
                {-1, K::Static, "Channel:", 15, 112, 30, 8},
                {1000, K::Static, "Static", 10, 146, 175, 8},
                {-1, K::Static, "Baud rate:", 16, 44, 35, 8},
                {1031, K::ComboBox, "", 62, 42, 59, 65, kDropList},
                {1022, K::AutoCheckBox, "FlowControl", 129, 44, 54, 10, kCheck},
                {1047, K::Static, "", 15, 78, 72, 8},
                {1048, K::ComboBox, "", 62, 20, 48, 61, kDropList},
                {-1, K::Static, "Select COM:", 16, 22, 40, 8},
                {-1, K::GroupBox, "COM option", 7, 8, 178, 55},
                {-1, K::GroupBox, "ZigBee Node option", 7, 68, 178, 76},
                {1001, K::PushButton, "Testing Port", 196, 48, 50, 14, kButton},
                {1049, K::Edit, "", 61, 126, 78, 14, kLineEdit | kReadOnly},
                {-1, K::Static, "IEEE Address:", 15, 130, 46, 8},
                {1050, K::PushButton, "Set All", 196, 112, 50, 14, kButton},
                {1051, K::ComboBox, "", 128, 20, 50, 60, kDropList},
                {1018, K::PushButton, "Scan", 195, 28, 50, 14, kButton},
            }};
}

}  // namespace

// The first call builds all four templates, whichever id it asks for; later calls return the same
// objects, so a reference stays good while the program runs. A new template needs a static here
// and a case whose number matches the id in its data. An id without a case, such as 101, ends in
// the exception.
const DialogTemplate& DialogTemplateById(int id) {
    static const DialogTemplate about = AboutTemplate();
    static const DialogTemplate mainWindow = MainWindowTemplate();
    static const DialogTemplate deviceInfo = DeviceInfoTemplate();
    static const DialogTemplate adapterConfig = AdapterConfigTemplate();
    switch (id) {
        case 100:
            return about;
        case 102:
            return mainWindow;
        case 129:
            return deviceInfo;
        case 130:
            return adapterConfig;
        default:
            // A template id is a constant of the program: an unknown one is a programming error.
            throw std::invalid_argument("no dialog template " + std::to_string(id));
    }
}

}  // namespace pellicor
