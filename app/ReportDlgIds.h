#pragma once
// Control ids of the commissioning report's dialog (built in ReportDlg.cpp).
namespace ReportIds {

inline constexpr int kSave = 1;  // asks for the file, then the drive is read
inline constexpr int kCancel = 2;
inline constexpr int kNotes = 3001;
inline constexpr int kEngineer = 3002;
inline constexpr int kReference = 3003;
inline constexpr int kBrowse = 3004;
inline constexpr int kFormatPdf = 3005;
inline constexpr int kFormatJson = 3006;

}  // namespace ReportIds
