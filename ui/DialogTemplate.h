#pragma once
// Dialog templates as data: for every control its numeric id, kind, text, rectangle in dialog
// units, style flags and whether it is shown. DialogBuilder makes the widgets from them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace pellicor {

enum class ControlKind {
    Static,  // static text
    Icon,    // static icon (the application icon)
    GroupBox,
    PushButton,
    DefPushButton,  // default push button
    AutoCheckBox,
    Edit,
    ComboBox,
    ListView,
};

// Style flags, a subset of what the templates use.
namespace style {
inline constexpr std::uint32_t kMultiLine = 1u << 0;
inline constexpr std::uint32_t kReadOnly = 1u << 1;
inline constexpr std::uint32_t kBorder = 1u << 2;
inline constexpr std::uint32_t kVScroll = 1u << 3;
inline constexpr std::uint32_t kAutoVScroll = 1u << 4;
inline constexpr std::uint32_t kAutoHScroll = 1u << 5;
inline constexpr std::uint32_t kDropDownList = 1u << 6;  // combo box without an edit field
inline constexpr std::uint32_t kReport = 1u << 7;        // list view: report view
inline constexpr std::uint32_t kSingleSel = 1u << 8;
inline constexpr std::uint32_t kShowSelAlways = 1u << 9;
inline constexpr std::uint32_t kDisabled = 1u << 10;
inline constexpr std::uint32_t kTabStop = 1u << 11;
}  // namespace style

struct ControlTemplate {
    int id;  // -1 for static labels and group boxes
    ControlKind kind;
    std::string_view text;
    int x, y, cx, cy;  // dialog units
    std::uint32_t styles = 0;
    bool visible = true;
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    int cx, cy;  // dialog units
    int fontPointSize;
    std::string_view fontFace;
    std::vector<ControlTemplate> controls;  // template order = tab order
};

// Template 100 (About), 102 (main window), 129 (device information editor),
// 130 (adapter configuration).
const DialogTemplate& DialogTemplateById(int id);

}  // namespace pellicor
