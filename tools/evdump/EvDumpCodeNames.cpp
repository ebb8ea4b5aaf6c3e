// Names of the Linux input event codes, one table per event type.
#include "EvDumpNames.h"

const char *const gEvDumpRelativeNames[16] = {
    "X", "Y", "Z", nullptr, nullptr, nullptr, "HWheel", "Dial", "Wheel", "Misc", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
};

const char *const gEvDumpAbsoluteNames[64] = {
    "X", "Y", "Z", "Rx", "Ry", "Rz", "Throttle", "Rudder", "Wheel", "Gas", "Brake", nullptr, nullptr, nullptr,
    nullptr, nullptr, "Hat0X", "Hat0Y", "Hat1X", "Hat1Y", "Hat2X", "Hat2Y", "Hat3X", "Hat 3Y", "Pressure",
    "Distance", "XTilt", "YTilt", "Tool Width", nullptr, nullptr, nullptr, "Volume", nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, "Misc", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const char *const gEvDumpMiscNames[8] = {
    "Serial", "Pulseled", "Gesture", "RawData", "ScanCode", nullptr, nullptr, nullptr,
};

const char *const gEvDumpLEDNames[16] = {
    "NumLock", "CapsLock", "ScrollLock", "Compose", "Kana", "Sleep", "Suspend", "Mute", "Misc", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const char *const gEvDumpRepeatNames[2] = {
    "Delay", "Period",
};

const char *const gEvDumpSoundNames[8] = {
    "Click", "Bell", "Tone", nullptr, nullptr, nullptr, nullptr, nullptr,
};

const char *const gEvDumpKeyNames[768] = {
    "Reserved", "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Minus", "Equal", "Backspace", "Tab",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "LeftBrace", "RightBrace", "Enter", "LeftControl", "A",
    "S", "D", "F", "G", "H", "J", "K", "L", "Semicolon", "Apostrophe", "Grave", "LeftShift", "BackSlash", "Z",
    "X", "C", "V", "B", "N", "M", "Comma", "Dot", "Slash", "RightShift", "KPAsterisk", "LeftAlt", "Space",
    "CapsLock", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "NumLock", "ScrollLock", "KP7",
    "KP8", "KP9", "KPMinus", "KP4", "KP5", "KP6", "KPPlus", "KP1", "KP2", "KP3", "KP0", "KPDot", nullptr,
    "Zenkaku/Hankaku", "102nd", "F11", "F12", "RO", "Katakana", "HIRAGANA", "Henkan", "Katakana/Hiragana",
    "Muhenkan", "KPJpComma", "KPEnter", "RightCtrl", "KPSlash", "SysRq", "RightAlt", "LineFeed", "Home", "Up",
    "PageUp", "Left", "Right", "End", "Down", "PageDown", "Insert", "Delete", "Macro", "Mute", "VolumeDown",
    "VolumeUp", "Power", "KPEqual", "KPPlusMinus", "Pause", nullptr, "KPComma", "Hanguel", "Hanja", "Yen",
    "LeftMeta", "RightMeta", "Compose", "Stop", "Again", "Props", "Undo", "Front", "Copy", "Open", "Paste",
    "Find", "Cut", "Help", "Menu", "Calc", "Setup", "Sleep", "WakeUp", "File", "SendFile", "DeleteFile",
    "X-fer", "Prog1", "Prog2", "WWW", "MSDOS", "Coffee", "Direction", "CycleWindows", "Mail", "Bookmarks",
    "Computer", "Back", "Forward", "CloseCD", "EjectCD", "EjectCloseCD", "NextSong", "PlayPause",
    "PreviousSong", "StopCD", "Record", "Rewind", "Phone", "ISOKey", "Config", "HomePage", "Refresh", "Exit",
    "Move", "Edit", "ScrollUp", "ScrollDown", "KPLeftParenthesis", "KPRightParenthesis", nullptr, nullptr,
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24", nullptr, nullptr,
    nullptr, nullptr, nullptr, "PlayCD", "PauseCD", "Prog3", "Prog4", nullptr, "Suspend", "Close", "Play",
    "Fast Forward", "Bass Boost", "Print", "HP", "Camera", "Sound", "Question", "Email", "Chat", "Search",
    "Connect", "Finance", "Sport", "Shop", "Alternate Erase", "Cancel", "Brightness down", "Brightness up",
    "Media", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, "Unknown", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Btn0", "Btn1", "Btn2", "Btn3",
    "Btn4", "Btn5", "Btn6", "Btn7", "Btn8", "Btn9", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "LeftBtn", "RightBtn", "MiddleBtn", "SideBtn", "ExtraBtn", "ForwardBtn", "BackBtn", "TaskBtn", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Trigger", "ThumbBtn", "ThumbBtn2",
    "TopBtn", "TopBtn2", "PinkieBtn", "BaseBtn", "BaseBtn2", "BaseBtn3", "BaseBtn4", "BaseBtn5", "BaseBtn6",
    nullptr, nullptr, nullptr, "BtnDead", "BtnA", "BtnB", "BtnC", "BtnX", "BtnY", "BtnZ", "BtnTL", "BtnTR",
    "BtnTL2", "BtnTR2", "BtnSelect", "BtnStart", "BtnMode", "BtnThumbL", "BtnThumbR", nullptr, "ToolPen",
    "ToolRubber", "ToolBrush", "ToolPencil", "ToolAirbrush", "ToolFinger", "ToolMouse", "ToolLens", nullptr,
    nullptr, "Touch", "Stylus", "Stylus2", "Tool Doubletap", "Tool Tripletap", nullptr, "WheelBtn", "Gear up",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, "Ok", "Select", "Goto", "Clear", "Power2", "Option", "Info", "Time", "Vendor",
    "Archive", "Program", "Channel", "Favorites", "EPG", "PVR", "MHP", "Language", "Title", "Subtitle",
    "Angle", "Zoom", "Mode", "Keyboard", "Screen", "PC", "TV", "TV2", "VCR", "VCR2", "Sat", "Sat2", "CD",
    "Tape", "Radio", "Tuner", "Player", "Text", "DVD", "Aux", "MP3", "Audio", "Video", "Directory", "List",
    "Memo", "Calendar", "Red", "Green", "Yellow", "Blue", "ChannelUp", "ChannelDown", "First", "Last", "AB",
    "Next", "Restart", "Slow", "Shuffle", "Break", "Previous", "Digits", "TEEN", "TWEN", nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Delete EOL", "Delete EOS",
    "Insert line", "Delete line", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
