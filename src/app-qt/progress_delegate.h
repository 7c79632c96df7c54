#pragma once

#include <QStyledItemDelegate>

// Draws the Progress column's percent as the style's own progress bar, so
// that a row's progress reads at a glance across hundreds of printers.
class ProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
