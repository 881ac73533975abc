// The peer bench_startup starts beside ardel-servo: a plain QMainWindow with
// about the widgets of the main window's first screen (an area the size of
// its plot, a few line edits, combo boxes and buttons) and nothing behind
// them. It opens at the main window's size at 96 dpi, so that both draw into
// window buffers of the same size.
#include "BenchCommandLine.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    {
        // Gone before the window starts: the window is all that stays.
        CLI::App cli{"", "minimal_window"};
        cli.footer(
            "A plain Qt main window of the main window's size and first widgets, the peer\n"
            "bench_startup starts beside ardel-servo; it runs until it is closed.");
        if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
            return *status;
    }
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Minimal Qt window"));
    auto* central = new QWidget(&window);
    auto* grid = new QGridLayout(central);

    auto* plot = new QWidget(central);
    plot->setMinimumSize(1210, 465);
    plot->setAutoFillBackground(true);
    QPalette palette = plot->palette();
    palette.setColor(QPalette::Window, Qt::black);
    plot->setPalette(palette);
    grid->addWidget(plot, 0, 0, 1, 4);

    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLineEdit(QString::number(i * 100), central), 1, i);
        auto* combo = new QComboBox(central);
        combo->addItems({QStringLiteral("1 ms"), QStringLiteral("2 ms"), QStringLiteral("5 ms")});
        grid->addWidget(combo, 2, i);
        grid->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i + 1), central), 3, i);
    }
    window.setCentralWidget(central);
    window.resize(1220, 800);
    window.show();
    return app.exec();
}
