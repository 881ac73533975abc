/*
 * Lists differing registers with check boxes and hands the checked ones back. SetRows stores the
 * rows, OnInitDialog turns them into table items, itemChanged keeps the write button in step with
 * the boxes, and OnOK copies the checked rows to m_checked before it ends the dialog. Table row r
 * stands for m_rows[r] throughout, so sorting the table would make OnOK return the wrong
 * registers.
 */
#include "app/CompareDlg.h"

#include "app/CompareDlgIds.h"
#include "app/ParameterFileTexts.h"
#include "params/RegisterMap.h"
#include "ui_CompareDlg.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

using namespace CompareIds;

CCompareDlg::CCompareDlg(QWidget* parent) : CDialog(parent), m_ui(std::make_unique<Ui::CompareDlg>())
{
    m_ui->setupUi(this);
    setWindowTitle(QString::fromUtf8(kCompareTitle));
    // Goes through OnOK so that the checked rows are collected before the dialog ends.
    connect(m_ui->writeChecked, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_ui->closeButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_ui->checkAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(m_ui->checkNone, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(m_ui->differences, &QTableWidget::itemChanged, this, [this] { UpdateWriteButton(); });
}

CCompareDlg::~CCompareDlg() = default;

void CCompareDlg::SetRows(const QString& summary, std::vector<CompareRow> rows, bool checked)
{
    m_strSummary = summary;
    m_rows = std::move(rows);
    m_bStartChecked = checked;
    // Keeps CheckedRows from returning an earlier run's choice if this one is cancelled.
    m_checked.clear();
}

bool CCompareDlg::OnInitDialog()
{
    SetDlgItemText(kSummary, m_strSummary);
    QTableWidget* table = m_ui->differences;
    // Holds back itemChanged while the rows are half built; UpdateWriteButton is called directly
    // at the end instead.
    const QSignalBlocker quiet(table);
    table->clear();
    table->setColumnCount(kColumnCount);
    table->setHorizontalHeaderLabels({QString::fromUtf8(kColumnNameTitle), QString::fromUtf8(kColumnAddressTitle),
                                      QString::fromUtf8(kColumnFileTitle), QString::fromUtf8(kColumnDriveTitle)});
    table->setRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const CompareRow& row = m_rows[static_cast<size_t>(r)];
        // The name is null for an address without one, and the cell is then left blank.
        const char* name = RegisterNameOf(row.address);
        auto* nameItem = new QTableWidgetItem(QString::fromUtf8(name ? name : ""));
        // Without ItemIsEditable the user can toggle the box but not change the name.
        nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        nameItem->setCheckState(m_bStartChecked ? Qt::Checked : Qt::Unchecked);
        // setItem hands the item over to the table, which deletes it; clear above frees those of
        // an earlier run.
        table->setItem(r, kColumnName, nameItem);
        auto number = [](const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return item;
        };
        // Shows the address in decimal and in hex, padded to two digits: 10 becomes "10 (0x0a)".
        table->setItem(r, kColumnAddress,
                       number(QString("%1 (0x%2)").arg(row.address).arg(row.address, 2, 16, QLatin1Char('0'))));
        table->setItem(r, kColumnFile, number(QString::number(row.fileValue)));
        table->setItem(r, kColumnDrive, number(QString::number(row.driveValue)));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setSectionResizeMode(kColumnName, QHeaderView::Stretch);
    UpdateWriteButton();
    return true;
}

void CCompareDlg::SetAllChecked(bool checked)
{
    QTableWidget* table = m_ui->differences;
    for (int r = 0; r < table->rowCount(); ++r)
        if (QTableWidgetItem* item = table->item(r, kColumnName))
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    UpdateWriteButton();
}

void CCompareDlg::UpdateWriteButton()
{
    QTableWidget* table = m_ui->differences;
    bool any = false;
    // Stops at the first checked row, since one is enough to enable the button.
    for (int r = 0; r < table->rowCount() && !any; ++r)
        any = table->item(r, kColumnName) && table->item(r, kColumnName)->checkState() == Qt::Checked;
    EnableDlgItem(kWrite, any);
}

void CCompareDlg::OnOK()
{
    m_checked.clear();
    QTableWidget* table = m_ui->differences;
    // The second limit keeps r a valid index into m_rows, whatever the table holds.
    for (int r = 0; r < table->rowCount() && r < static_cast<int>(m_rows.size()); ++r)
        if (table->item(r, kColumnName) && table->item(r, kColumnName)->checkState() == Qt::Checked)
            m_checked.push_back(m_rows[static_cast<size_t>(r)]);
    if (m_checked.empty())
        return;  // nothing to confirm
    EndDialog(IDOK);
}
