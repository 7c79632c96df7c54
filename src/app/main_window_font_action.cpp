#include <QComboBox>

#include "fonts/font_list.h"
#include "main_window.h"
#include "font_dialog.h"

// "Download True Type Font": the font choice and its send run through
// RunAction like the other downloads, with the letter from fontLetterList.
void MainWindow::DownloadFont()
{
    if (!fontDialog)
        return;
    fontDialog->ChooseFont();
    if (!fontDialog)
        return;
    const ChosenFont chosen = fontDialog->Chosen();
    fontDialog->ClearChosen();
    if (chosen.empty())
        return;

    // A name the printer could not take whole is refused before the port opens.
    const quav::EncodedFontName name = quav::EncodeFontName(chosen.name, fontNameEncoding_);
    if (!name.ok()) {
        dialogs_->Message(this, "Can't send font", name.error);
        return;
    }

    // "TA" gives A; an edited text that names no item gives the code before A.
    int index = fontLetterList->currentIndex();
    if (index >= 0 && fontLetterList->currentText() != fontLetterList->itemText(index))
        index = fontLetterList->findText(fontLetterList->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    const quav::FontToSend font{name.encoded, chosen.path, static_cast<char>('A' + index)};
    RunAction([font](quav::ActionContext& context) { return quav::DownloadFont(context, font); });
}
