#include "report/ReportPdfApp.h"

#include "report/ReportPdf.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

bool RenderReportPdfWithoutWindows(const CommissioningReport& report, std::string& pdf, std::string& why)
{
    if (QGuiApplication::instance())
        return RenderReportPdf(report, pdf, why);
    // A PDF draws on no screen: a display named by $DISPLAY that cannot be
    // reached would end the program in the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What Qt says of the environment (no XDG_RUNTIME_DIR, say) is no news to
    // the user of a command; its critical and fatal messages still reach stderr.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "ardelctl: Qt: %s\n", message.toLocal8Bit().constData());
        });
    static char name[] = "ardelctl";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    bool ok = false;
    {
        const auto app = std::make_unique<QGuiApplication>(argc, argv);
        ok = RenderReportPdf(report, pdf, why);
    }
    qInstallMessageHandler(previous);
    return ok;
}
