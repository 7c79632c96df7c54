#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "fonts/font_list.h"
#include "window/dialogs.h"
#include "window/font_dialog_model.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

using ChosenFont = quav::window::ChosenFont;

// "Select Font": lists the installed TrueType fonts, shows the highlighted one
// drawn in its own face, and hands the chosen one to the font download. Not
// modal; closing it only hides it.
class FontDialog : public QWidget {
    Q_OBJECT
public:
    using SourceFactory = quav::window::FontDialogModel::SourceFactory;

    static constexpr int kOuterWidth = quav::window::FontDialogModel::kOuterWidth;
    static constexpr int kOuterHeight = quav::window::FontDialogModel::kOuterHeight;

    // `dialogs` shows why a fill failed.
    FontDialog(QWidget* parent, quav::window::Dialogs& dialogs, SourceFactory makeSource = quav::MakeSystemFontSource);

    // Empties the chosen font, centres the dialog and rebuilds the list. False
    // when a value of the font list could not be read (the reason has been
    // shown); the grid then keeps its rows.
    bool FillFontList();

    // Shows the dialog, fills it and returns once the user has chosen with OK,
    // cancelled, closed it or activated another window.
    void ChooseFont();

    const ChosenFont& Chosen() const { return model_.Chosen(); }
    void ClearChosen() { model_.ClearChosen(); }
    void SetSourceFactory(SourceFactory makeSource) { makeSource_ = std::move(makeSource); }

    QTableWidget* fontGrid = nullptr;
    QGroupBox* exampleBox = nullptr;
    QLabel* exampleLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    void ChooseHighlighted();
    void CancelChoice();

signals:
    // OK or Cancel was pressed, or the dialog was hidden.
    void choiceEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FillOnShow();
    void FillOnActivate();
    void RenderRows();
    void RenderExample();
    void CentreOnDesktop();

    quav::window::Dialogs& dialogs_;
    SourceFactory makeSource_;
    quav::window::FontDialogModel model_;
};
