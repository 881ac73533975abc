#pragma once
// The main window's parameter-file commands: "Save parameters...", "Compare
// with file..." and "Load parameters...". Files are chosen through the
// platform's file dialog, read and checked whole before anything is sent; a
// difference is written only after the user confirmed it in the compare
// dialog, through the screens' link with the progress window, and read back.
#include "params/ParameterFile.h"

#include <functional>
#include <string>
#include <vector>

class CDialog;
class CProgressDlg;
class IScreenLink;
struct CompareRow;

class CParameterFileActions {
public:
    // Where the link runs: the port name and baud rate a saved file records.
    struct LineInfo {
        std::string port;
        int baud = 0;
    };

    CParameterFileActions(CDialog& owner, IScreenLink& link, CProgressDlg& progress, std::function<LineInfo()> line);

    // The commands need the link up.
    bool Available() const;

    void SaveParameters();
    void CompareWithFile();
    void LoadParameters();

private:
    // Compare: rows start unchecked; load: checked.
    void CompareAndOffer(const char* caption, bool startChecked);
    bool ReadDrive(const std::vector<int>& addresses, std::vector<int>& values);
    void WriteConfirmed(const std::vector<CompareRow>& rows);
    bool Refused();

    CDialog& m_owner;
    IScreenLink& m_link;
    CProgressDlg& m_progress;
    std::function<LineInfo()> m_line;
};
