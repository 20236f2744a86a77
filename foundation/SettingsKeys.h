#pragma once

/** Every key of the two global settings files, and the fixed names that build the data paths. */
namespace SettingsKeys
{
// Maker-wide file.
inline constexpr const char* leftHandedMouse = "QV-LHMouse";
inline constexpr const char* accelerateGui = "QV-AccelerateGUI";
inline constexpr const char* notifications = "QV-pn1";
inline constexpr const char* newsGate = notifications; // one key for every reader of the news option

// The plug-in's own file.
inline constexpr const char* windowSize = "WindowSize";
inline constexpr const char* brightness = "Brightness";
inline constexpr const char* contrast = "Contrast";
inline constexpr const char* caseSound = "CaseSound";
inline constexpr const char* tailBlockSize = "TailBlockSize";
} // namespace SettingsKeys
