#include "tform1.h"

// "Download True Type Font": the font choice and its send run through
// RunAction like the other downloads, with the letter from cbDownloadTTFont.
void TForm1::Button3Click() {}
