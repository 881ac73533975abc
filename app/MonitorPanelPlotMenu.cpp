// The plot's right-click menu: its samples as CSV, its picture as PNG, the
// recording, the analysis view, then the window's own menu.
#include "app/MonitorPanel.h"

#include "app/CurveFileTexts.h"
#include "monitor/AnalysisTexts.h"
#include "monitor/AnalysisWindow.h"
#include "monitor/CurveCsv.h"
#include "monitor/CurveCtrl.h"
#include "monitor/WholeFile.h"
#include "platform/core/FileDialog.h"
#include "platform/core/MessageBox.h"

#include <QBuffer>
#include <QImage>
#include <QMenu>

#include <array>
#include <string>

namespace {

// "Cannot write ...", and why when that is known.
void CannotWrite(const std::string& path, const QString& why)
{
    // The reason goes on a line of its own; it is empty when the picture could not be encoded, and
    // then the box names only the path.
    QString text = QString::fromUtf8(kCannotWriteText).arg(QString::fromStdString(path));
    if (!why.isEmpty())
        text += QStringLiteral("\n") + why;
    ShowMessageBox(text.toStdString());
}

}  // namespace

// Builds the menu afresh for each click, so the enabled states are those of the moment it opens.
// It lives on the stack, and exec returns only once the menu has closed.
void CMonitorPanel::ShowCurveMenu(const QPoint& globalPos)
{
    // The plot's own items first; the window's menu follows, About still last.
    QMenu menu(&m_window);
    menu.addAction(QString::fromUtf8(kSaveCurvesItem), &m_window, [this] { SaveCurvesCsv(); });
    menu.addAction(QString::fromUtf8(kSavePlotItem), &m_window, [this] { SavePlotPng(); });
    menu.addSeparator();
    menu.addAction(QString::fromUtf8(kRecordCsvItem), &m_window, [this] { StartRecording(); })
        ->setEnabled(m_bMonitoring && !m_recorder.Recording());
    menu.addAction(QString::fromUtf8(kAnalyzeItem), &m_window, [this] { OpenAnalysis(); })
        ->setEnabled(!m_history.Empty());
    if (m_pWindowMenu) {
        menu.addSeparator();
        // The window's menu is not itself popped up here, so its signal is sent by hand before its
        // actions are borrowed. The actions still belong to that menu and outlive this one.
        emit m_pWindowMenu->aboutToShow();  // the window's items take their state
        menu.addActions(m_pWindowMenu->actions());
    }
    // Points at a local object, so it is cleared as soon as exec returns; otherwise CurveMenu()
    // would hand out a dangling pointer.
    m_pCurveMenu = &menu;
    menu.exec(globalPos);
    m_pCurveMenu = nullptr;
}

void CMonitorPanel::OpenAnalysis()
{
    if (!m_pAnalysis) {
        // The callback reads the plot's signals, labels, colours and widths each time it is
        // called, so later changes to a channel reach the view. Without a plot it returns
        // value-initialised channels.
        m_pAnalysis = new CAnalysisWindow(
            m_history,
            [this] {
                CAnalysisWindow::Channels channels{};
                for (int c = 0; c < curve::kChannels && m_pCurve; ++c) {
                    const CCurveData& data = m_pCurve->Data();
                    channels[static_cast<size_t>(c)] = {data.m_nSignal[c], m_pCurve->m_strLabel[c], data.m_crColor[c],
                                                        data.m_nPenWidth[c]};
                }
                return channels;
            },
            &m_window);
    }
    m_pAnalysis->Reload();
    m_pAnalysis->show();
    m_pAnalysis->raise();
}

bool CMonitorPanel::SaveCurvesCsv()
{
    if (!m_pCurve)
        return false;
    const std::string path =
        ShowFileDialog(FileDialogMode::Save, kSaveCurvesCaption, kCurvesFilter, kSuggestedCurvesName);
    if (path.empty())
        return false;
    // Labels and data are taken after the dialog has closed, so the file holds what the plot shows
    // then, not what it showed when the menu opened.
    std::array<std::string, curve::kChannels> labels;
    for (int c = 0; c < curve::kChannels; ++c)
        labels[static_cast<size_t>(c)] = m_pCurve->m_strLabel[c].toStdString();
    const std::string csv = CurvesCsv(m_pCurve->Data(), labels, m_nSamplePeriodMs);
    QString why;
    if (!SaveWholeFile(QString::fromStdString(path), QByteArray::fromStdString(csv), why)) {
        CannotWrite(path, why);
        return false;
    }
    return true;
}

bool CMonitorPanel::SavePlotPng()
{
    if (!m_pCurve)
        return false;
    const std::string path = ShowFileDialog(FileDialogMode::Save, kSavePlotCaption, kPlotFilter, kSuggestedPlotName);
    if (path.empty())
        return false;
    QImage image;
    m_pCurve->Render(image);
    // The PNG is encoded in memory first. If that fails, the || stops before SaveWholeFile and the
    // chosen file is not touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QString why;
    if (!image.save(&buffer, "PNG") || !SaveWholeFile(QString::fromStdString(path), png, why)) {
        CannotWrite(path, why);
        return false;
    }
    return true;
}
