#pragma once
// The texts of the parameter screens and the progress window. They are kept
// letter for letter as the drive's users know them, misspellings included:
// do not correct them.

// The progress window's caption line as its template has it.
inline constexpr char kProgressDefaultCaption[] = "Being processed, please wait...";

// Uploads.
inline constexpr char kUploadCaption[] = "Now upload, please wait...";
inline constexpr char kUploadStatusFormat[] = "Upload Addr. 0x%02x";
