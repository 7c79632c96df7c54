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

    const quav::FontToSend font{name.encoded, chosen.path, model_.FontLetter()};
    RunAction(quav::window::Action::Font,
              [font](quav::ActionContext& context) { return quav::DownloadFont(context, font); });
}
