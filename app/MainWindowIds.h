#pragma once
// The control ids of the main window's template (102), shared by the shell and its panels.

namespace pellicor {

// Control ids of template 102.
namespace idc {
inline constexpr int kStatus = 1000;
inline constexpr int kOpenPort = 1001;
inline constexpr int kComPort = 1005;
inline constexpr int kEndDeviceList = 1007;
inline constexpr int kUnusedEdit = 1008;
inline constexpr int kSend = 1009;
inline constexpr int kLog = 1010;
inline constexpr int kRouterList = 1011;
inline constexpr int kRefresh = 1012;
inline constexpr int kBroadcast = 1013;
inline constexpr int kRssi = 1014;
inline constexpr int kDigital = 1016;
inline constexpr int kEndDevice = 1017;
inline constexpr int kAdc = 1018;
inline constexpr int kBaud = 1019;
inline constexpr int kBaudRate = 1020;
inline constexpr int kFlowControl = 1022;
inline constexpr int kEditWindowCall = 1036;
inline constexpr int kBrowse = 1037;
inline constexpr int kFilePath = 1038;
inline constexpr int kFileSave = 1039;
inline constexpr int kConfiguration = 1040;
inline constexpr int kDataMode = 1051;
inline constexpr int kAddShortAddress = 1054;
inline constexpr int kStatusHint = 1060;  // the status line's second line
inline constexpr int kMap = 1061;         // the views of the network
inline constexpr int kTrends = 1062;
inline constexpr int kFrames = 1063;
}  // namespace idc

}  // namespace pellicor
