#include "app/PortListNames.h"

#include "link/SerialAdapters.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>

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

}  // namespace

std::string AdapterNamesOf(const std::string& devicePath, const std::string& root)
{
    const SerialAdapter adapter = DescribeSerialDevice(devicePath, root);
    std::string names = AdapterSummary(adapter);
    // A link given as the path names itself already.
    if (!adapter.byIdPath.empty() && adapter.byIdPath != devicePath)
        names += (names.empty() ? "" : "\n") + adapter.byIdPath;
    return names;
}

void ShowAdapterNames(QComboBox* ports, const std::string& root)
{
    if (!ports)
        return;
    if (!dynamic_cast<CAdapterNamesDelegate*>(ports->itemDelegate()))
        ports->setItemDelegate(new CAdapterNamesDelegate(ports));
    for (int i = 0; i < ports->count(); ++i) {
        const QString names = QString::fromStdString(AdapterNamesOf(ports->itemText(i).toStdString(), root));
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
