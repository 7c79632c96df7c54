#pragma once

#include <QAbstractTableModel>

#include "window/job_window_model.h"

// The job window's table as Qt's views take it: one row per printer as the
// model shows them (filtered, then sorted), the columns and headings the
// model names. Holds nothing of its own; Refresh tells the view what moved.
class JobRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The Progress column's percent, for the delegate that draws the bar.
    static constexpr int kPercentRole = Qt::UserRole + 1;

    explicit JobRowsModel(quav::window::JobWindowModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // After the model changed: the same number of rows only has its cells
    // redrawn, so the view keeps its place, selection and focus; another
    // number starts the view over, and says so.
    bool Refresh();

private:
    quav::window::JobWindowModel& model_;
    int shownRows_ = 0;
};
