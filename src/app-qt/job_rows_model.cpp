/*
 * Presents the rows of a JobWindowModel to a Qt table view, giving text, a percent and colours for
 * a cell whenever the view asks. Cell contents come straight from the model, while the row count
 * comes from shownRows_, which after construction moves only in Refresh. Code that changes the
 * model must therefore call Refresh afterwards so that count and contents agree again; sort does
 * this itself.
 */
#include "job_rows_model.h"

#include <QBrush>
#include <QColor>

namespace {

using quav::window::JobWindowModel;
using Column = JobWindowModel::Column;
using Tone = JobWindowModel::Tone;

QString CellText(const JobWindowModel::Row& row, Column column)
{
    switch (column) {
    case Column::Name: return QString::fromStdString(row.name);
    case Column::Connection: return QString::fromStdString(row.connection);
    case Column::Wave: return QString::fromStdString(row.wave);
    case Column::Step: return QString::fromStdString(row.step);
    case Column::Progress: return QStringLiteral("%1 %").arg(row.percent);
    case Column::Rate: return QString::fromStdString(row.rate);
    case Column::TimeLeft: return QString::fromStdString(row.timeLeft);
    case Column::Outcome: return QString::fromStdString(row.outcome);
    }
    return {};
}

// Pale enough that the text keeps its contrast in either palette's text colour.
QVariant ToneBackground(Tone tone)
{
    switch (tone) {
    case Tone::Waiting: return {};
    case Tone::Running: return QBrush(QColor(0xdd, 0xea, 0xfb));
    case Tone::Retrying: return QBrush(QColor(0xfb, 0xf0, 0xc8));
    case Tone::Ok: return QBrush(QColor(0xd9, 0xf2, 0xd9));
    case Tone::Failed: return QBrush(QColor(0xf8, 0xd4, 0xd4));
    case Tone::Cancelled: return QBrush(QColor(0xe4, 0xe4, 0xe4));
    }
    return {};
}

}  // namespace

JobRowsModel::JobRowsModel(JobWindowModel& model, QObject* parent) : QAbstractTableModel(parent), model_(model)
{
    // Starts level with the model, so a Refresh before the number of rows changes does not report
    // a reset.
    shownRows_ = static_cast<int>(model_.Rows().size());
}

int JobRowsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : shownRows_;
}

int JobRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : JobWindowModel::kColumns;
}

QVariant JobRowsModel::data(const QModelIndex& index, int role) const
{
    const auto& rows = model_.Rows();
    // Checked against the model's own rows, not shownRows_: between a change of the model and the
    // next Refresh there may be fewer rows than the view believes.
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size()) || index.column() >= JobWindowModel::kColumns)
        return {};
    const JobWindowModel::Row& row = rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return CellText(row, column);
    case Qt::AccessibleTextRole:
        return CellText(row, column);
    case kPercentRole:
        return row.percent;
    case Qt::BackgroundRole:
        return ToneBackground(row.tone);
    case Qt::ForegroundRole:
        // The pale backgrounds need dark text whatever the palette says.
        return row.tone == Tone::Waiting ? QVariant() : QVariant(QBrush(Qt::black));
    default:
        return {};
    }
}

QVariant JobRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= JobWindowModel::kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(JobWindowModel::Heading(static_cast<Column>(section)));
}

void JobRowsModel::sort(int column, Qt::SortOrder order)
{
    // Qt uses -1 for "no sorted column"; the rows then keep the order they have.
    if (column < 0 || column >= JobWindowModel::kColumns)
        return;
    model_.SortBy(static_cast<Column>(column), order == Qt::AscendingOrder);
    Refresh();
}

bool JobRowsModel::Refresh()
{
    const int rows = static_cast<int>(model_.Rows().size());
    if (rows != shownRows_) {
        // The count changes between the begin and end calls, as Qt requires, so that views drop
        // their old indexes before they see it.
        beginResetModel();
        shownRows_ = rows;
        endResetModel();
        return true;
    }
    // With no rows there is no last cell to name. With 3 rows the signal spans row 0 to row 2,
    // across every column.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, JobWindowModel::kColumns - 1));
    return false;
}
