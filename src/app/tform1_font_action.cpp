#include <QComboBox>

#include "fonts/font_list.h"
#include "tform1.h"
#include "tform2.h"

// "Download True Type Font": the font choice and its send run through
// RunAction like the other downloads, with the letter from cbDownloadTTFont.
void TForm1::Button3Click()
{
    if (!Form2)
        return;
    Form2->ChooseFont();
    if (!Form2)
        return;
    const ChosenFont chosen = Form2->Chosen();
    Form2->ClearChosen();
    if (chosen.empty())
        return;

    // A name the printer could not take whole is refused before the port opens.
    const quav::EncodedFontName name = quav::EncodeFontName(chosen.name, fontNameEncoding_);
    if (!name.ok()) {
        dialogs_->Message(this, "Can't send font", name.error);
        return;
    }

    // "TA" gives A; an edited text that names no item gives the code before A.
    int index = cbDownloadTTFont->currentIndex();
    if (index >= 0 && cbDownloadTTFont->currentText() != cbDownloadTTFont->itemText(index))
        index = cbDownloadTTFont->findText(cbDownloadTTFont->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    const quav::FontToSend font{name.encoded, chosen.path, static_cast<char>('A' + index)};
    RunAction([font](quav::ActionContext& context) { return quav::DownloadFont(context, font); });
}
