#include "app/PortListNames.h"

#include "link/SerialAdapters.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <vector>

namespace {

constexpr int kNamesRole = Qt::UserRole + 1;

// Draws an entry as its path with its names beside and below it.
class CAdapterNamesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString names = index.data(kNamesRole).toString();
        if (names.isEmpty())
            return;
        // The second line indented, so that it reads as part of the entry above.
        option->text +=
            QStringLiteral("  ") +
            QString(names).replace(QLatin1String("\n"), QString(QChar::LineSeparator) + QStringLiteral("      "));
        option->features |= QStyleOptionViewItem::WrapText;  // the by-id name on a line of its own
    }
};

// What an entry shows under `devicePath`: the summary, then on a line of its
// own the stable name (with the bus position of a twin).
std::string NamesOf(const SerialAdapter& adapter, const std::string& devicePath)
{
    std::string names = AdapterSummary(adapter);
    // A link given as the path names itself already.
    const std::string stable = AdapterStableName(adapter, devicePath);
    if (!stable.empty())
        names += (names.empty() ? "" : "\n") + stable;
    return names;
}

}  // namespace

std::string AdapterNamesOf(const std::string& devicePath, const std::string& root)
{
    return NamesOf(DescribeSerialDevice(devicePath, root), devicePath);
}

void ShowAdapterNames(QComboBox* ports, const std::string& root)
{
    if (!ports)
        return;
    if (!dynamic_cast<CAdapterNamesDelegate*>(ports->itemDelegate()))
        ports->setItemDelegate(new CAdapterNamesDelegate(ports));
    std::vector<std::string> paths;
    for (int i = 0; i < ports->count(); ++i)
        paths.push_back(ports->itemText(i).toStdString());
    // Together, so that twins are known and the USB id database is read once.
    const std::vector<SerialAdapter> adapters = DescribeSerialDevices(paths, root);
    for (int i = 0; i < ports->count(); ++i) {
        const QString names =
            QString::fromStdString(NamesOf(adapters[static_cast<size_t>(i)], paths[static_cast<size_t>(i)]));
        ports->setItemData(i, names, kNamesRole);
        ports->setItemData(i, names.isEmpty() ? QVariant() : QVariant(ports->itemText(i) + QLatin1Char('\n') + names),
                           Qt::ToolTipRole);
    }
    QAbstractItemView* list = ports->view();
    if (auto* rows = qobject_cast<QListView*>(list))
        rows->setUniformItemSizes(false);  // an entry with a by-id name takes two lines
    const int widest =
        list->sizeHintForColumn(0) + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(widest);
}
