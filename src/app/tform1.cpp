/*
 * Builds the main window and runs its countdown, its hidden buttons and its cancelling. The
 * constructor lays out the controls, then creates the host, the progress window and the font form
 * that the actions work with. busy_ decides what Cancel and closing mean: during an action they go
 * to the host, otherwise they end the countdown or close the window. Keys pressed on Button1 pass
 * through an event filter into typedWord_, which reveals further buttons when it equals a
 * configured word.
 */
#include "tform1.h"

#include "outer_size.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include "app_title.h"
#include "gui_host.h"
#include "tform2.h"
#include "port/system_port.h"

namespace {

constexpr int kOuterWidth = 400;
constexpr int kOuterHeight = 260;
// Less the 20 pixels of the status bar this leaves 220 for the controls, enough for Button9, whose
// lower edge is at 170 + 33 = 203.
constexpr int kRevealedClientHeight = 240;
constexpr int kTypedWordLimit = 20;
constexpr int kStatusBarHeight = 20;

// The designed face, or the nearest sans-serif this system has, at the
// largest size whose line (ascent and descent) fits the designed height, as
// the designed face's did; a face with taller accents would otherwise clip.
QFont DesignFont(int height, bool bold = false)
{
    // A static's initializer runs once, so the substitutes are registered on the first call and
    // not appended again for each font made.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Helvetica"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    // Tries sizes downwards and keeps the first that fits. If a face needs 18 pixels for its line
    // at size 15, the loop goes on to 14, 13 and so on until the line is at most 15. When none
    // fits, size 2 remains.
    for (int pixelSize = height; pixelSize > 1; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetrics(font).height() <= height)
            break;
    }
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect geometry, int pixelSize)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setFont(DesignFont(pixelSize, true));
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(DesignFont(15));
    // Labels size themselves to their text from the designed corner.
    label->adjustSize();
    // adjustSize changed both dimensions; the width fitted to the text stays and the designed
    // height is put back.
    label->resize(label->width(), geometry.height());
    return label;
}

QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items, QRect geometry)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    // A typed text picks an entry when it names one; it never becomes one.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    // The lists start on their first entry, so an untouched window means USB and the letter A.
    list->setCurrentIndex(0);
    list->setGeometry(geometry);
    return list;
}

}  // namespace

TForm1::TForm1(const quav::Settings& settings, std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent),
      codeWords_(settings.codeWords),
      fontNameEncoding_(settings.fontNameEncoding),
      dialogs_(std::move(dialogs))
{
    setObjectName(QStringLiteral("Form1"));
    BuildControls();

    // The lambdas below capture copies, because settings is only a reference and they may run long
    // after the constructor has returned.
    const std::map<std::string, std::string> ports = settings.ports;
    makeDevice_ = [ports] { return quav::MakeSystemDevice(ports); };
    const std::string vendor = settings.usbVendorId;
    findUsbPrinter_ = [vendor] { return quav::FindSystemUsbPrinter(vendor); };
    // dialogs_ is dereferenced here, so the constructor must not be given a null pointer.
    host_ = std::make_unique<GuiHost>(*this, *dialogs_);

    // Centred at the designed outer size; the frame is taken off once the
    // window system has told its size.
    resize(kOuterWidth, kOuterHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // On an available area of 1920 by 1040 at the origin, the 400 by 260 window gets its
        // corner at (760, 390).
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // What the creation handler does: the caption, the application's title
    // and the hidden progress window.
    setWindowTitle(QString::fromUtf8(kAppTitle));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
    frmProgress = new TfrmProgress(this, 0, 0, 0);
    connect(frmProgress, &TfrmProgress::cancelRequested, this, &TForm1::CancelRequested);
    // The form reports its messages through this callback and so needs no knowledge of the Dialogs
    // interface.
    Form2 = new TForm2(this, [this](QWidget* parent, const std::string& text, const std::string& detail) {
        dialogs_->Message(parent, text, detail);
    });
}

TForm1::~TForm1()
{
    Timer1->stop();
    delete frmProgress;
}

void TForm1::BuildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFont(DesignFont(10));
    client->setBackgroundRole(QPalette::Button);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    setFont(DesignFont(10));

    Button1 = MakeButton(client, "Button1", "Download Firmware", {0, 11, 177, 33}, 15);
    Button3 = MakeButton(client, "Button3", "Download True Type Font", {0, 54, 177, 33}, 11);
    Button14 = MakeButton(client, "Button14", "Initializing the Printer", {0, 96, 177, 33}, 11);
    Button2 = MakeButton(client, "Button2", "Download DL Firmware", {0, 136, 176, 32}, 15);
    Button9 = MakeButton(client, "Button9", "Download Binary File", {0, 170, 176, 33}, 15);
    Button8 = MakeButton(client, "Button8", "Change Mode", {182, 143, 118, 33}, 15);
    Button2->hide();
    Button9->hide();
    Button8->hide();

    Label1 = MakeLabel(client, "Label1", "Connection Port", {182, 7, 94, 16});
    Label2 = MakeLabel(client, "Label2", "Font  Number", {182, 51, 80, 16});

    // The order of the entries is a contract with GetPortIndex, which works from positions: USB is
    // 0, LPT1 is 1, and COM1 to COM8 are 2 to 9.
    QStringList ports{QStringLiteral("USB"), QStringLiteral("LPT1")};
    for (int n = 1; n <= 8; ++n)
        ports << QStringLiteral("COM%1 115200").arg(n);
    ComboBox1 = MakeList(client, "ComboBox1", ports, {181, 24, 119, 21});

    // Button3Click turns the position in this list into a letter by adding it to 'A', so the
    // entries must stay in alphabetical order without gaps.
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QStringLiteral("T") + QLatin1Char(c);
    cbDownloadTTFont = MakeList(client, "cbDownloadTTFont", letters, {182, 67, 118, 21});

    // The package size of the firmware download; never shown.
    Combo_size = new QComboBox(client);
    Combo_size->setObjectName(QStringLiteral("Combo_size"));
    // Doubling gives nine entries from 4 to 1024. The list is not editable, so setCurrentText
    // below works only because 512 is one of them.
    for (int size = 4; size <= 1024; size *= 2)
        Combo_size->addItem(QString::number(size));
    Combo_size->setCurrentText(QStringLiteral("512"));
    Combo_size->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(kStatusBarHeight);
    statusText_ = new QLabel(StatusBar1);
    statusText_->setObjectName(QStringLiteral("StatusText"));
    StatusBar1->addWidget(statusText_, 1);
    setStatusBar(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Holds only until StartCountdownTimer sets one second; the timer is not started here.
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    // The hidden buttons are in the chain too. Tab passes over them until they are shown, so
    // revealing one needs no new order.
    QWidget::setTabOrder(Button1, Button2);
    QWidget::setTabOrder(Button2, Button3);
    QWidget::setTabOrder(Button3, ComboBox1);
    QWidget::setTabOrder(ComboBox1, cbDownloadTTFont);
    QWidget::setTabOrder(cbDownloadTTFont, Button8);
    QWidget::setTabOrder(Button8, Button9);
    QWidget::setTabOrder(Button9, Button14);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(Button14, &QPushButton::clicked, this, &TForm1::Button14Click);
    // The filter sees the button's key presses before the button does. The focus set next lets
    // typing reach it without a click.
    Button1->installEventFilter(this);
    Button1->setFocus();
}

// Turns the selected entry into the port number the download code uses. USB and LPT1 have
// constants of their own, and COM entries lose one: "COM1 115200" at position 2 gives 1, "COM8
// 115200" at 9 gives 8. Text that names no entry gives -1, which passes through unchanged, so
// callers must expect it.
int TForm1::GetPortIndex() const
{
    int index = ComboBox1->currentIndex();
    // An edited text counts only when it names an entry exactly.
    if (index >= 0 && ComboBox1->currentText() != ComboBox1->itemText(index))
        index = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    switch (index) {
    case 0:
        return quav::kPortIndexUsb;
    case 1:
        return quav::kPortIndexLpt1;
    default:
        return index >= 2 && index <= 9 ? index - 1 : index;
    }
}

quav::DownloadHost& TForm1::Host()
{
    return *host_;
}

QString TForm1::StatusText() const
{
    return statusText_->text();
}

// Setting the text here rather than on the label keeps listeners of statusTextChanged in step with
// what is displayed.
void TForm1::SetStatusText(const QString& text)
{
    statusText_->setText(text);
    emit statusTextChanged(text);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Button1 && event->type() == QEvent::KeyPress && Button1->hasFocus()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab moves the focus and is no character of the button's.
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            Button1KeyPress(key->text());
    }
    // The key is passed on, not consumed, so the button still reacts to it as usual, to the space
    // bar for example.
    return QMainWindow::eventFilter(watched, event);
}

// Collects characters and compares the whole collected text, not just its end, with each
// configured word. A stray letter therefore spoils the match until the text is cleared, either by
// a match or by growing past the limit. Keys without text, such as Shift alone, add nothing.
void TForm1::Button1KeyPress(const QString& text)
{
    for (const QChar c : text) {
        typedWord_ += c;
        // The 21st character empties the text and is dropped with it, so a configured word longer
        // than 20 characters can't match.
        if (typedWord_.size() > kTypedWordLimit)
            typedWord_.clear();
        const auto matches = [this](const std::string& word) {
            // An empty configured word must not match: the clearing above can leave typedWord_
            // empty, and the two would then be equal.
            return !word.empty() && typedWord_ == QString::fromStdString(word);
        };
        if (matches(codeWords_.dlFirmware)) {
            SetClientHeight(kRevealedClientHeight);
            // Button2 and Button9 replace each other: showing one hides the other, while Button8
            // is independent of both.
            Button9->hide();
            Button2->show();
            typedWord_.clear();
        } else if (matches(codeWords_.changeMode)) {
            SetClientHeight(kRevealedClientHeight);
            Button8->show();
            typedWord_.clear();
        } else if (matches(codeWords_.binaryFile)) {
            SetClientHeight(kRevealedClientHeight);
            Button2->hide();
            Button9->show();
            typedWord_.clear();
        }
    }
}

void TForm1::SetClientHeight(int height)
{
    resize(width(), height);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The correction for the frame is made on the first showing only; a later one must not undo a
    // size the user or SetClientHeight has set.
    if (outerSizeApplied_)
        return;
    outerSizeApplied_ = true;
    if (ResizeToOuterSize(*this, {kOuterWidth, kOuterHeight}))
        CentreOnScreen(*this, {kOuterWidth, kOuterHeight});
}

// Starts from whatever range and position the gauge holds, so the caller has to set those first.
void TForm1::StartCountdownTimer()
{
    Timer1->setInterval(1000);
    if (frmProgress)
        frmProgress->ShowProgress();
    Timer1->start();
}

// Advances the gauge by one per tick and ends the countdown when it reaches the maximum. From 0
// with a maximum of 30, the 29th tick gives 29, which is not above 29, and the 30th gives 30 and
// hides the window.
void TForm1::Timer1Timer()
{
    if (!frmProgress) {
        Timer1->stop();
        return;
    }
    quav::Gauge& gauge = frmProgress->ggProgress->gauge();
    gauge.SetProgress(gauge.Progress() + 1);
    if (gauge.Progress() > gauge.MaxValue() - 1) {
        Timer1->stop();
        frmProgress->hide();
    }
}

void TForm1::StopCountdown()
{
    // Without a running countdown the gauge and the window are left alone, as they may be in use
    // for something else.
    if (!Timer1->isActive())
        return;
    Timer1->stop();
    if (frmProgress) {
        quav::Gauge& gauge = frmProgress->ggProgress->gauge();
        // Leaves the gauge where a countdown that ran its full time would have left it.
        gauge.SetProgress(gauge.MaxValue());
        frmProgress->hide();
    }
}

void TForm1::CancelRequested()
{
    // During an action the window stays up here: the host is only asked to stop, and the action
    // ends in its own time.
    if (busy_)
        host_->Cancel();
    else
        StopCountdown();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Escape means cancel only during an action; otherwise it gets the default handling like other
    // keys.
    if (busy_ && event->key() == Qt::Key_Escape) {
        host_->Cancel();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        // The send stops at its next chance; the window closes once the
        // action has unwound and nothing touches the progress window.
        closePending_ = true;
        host_->Cancel();
        event->ignore();
        return;
    }
    // Reached only when no action is running. A countdown may still be, and its tick uses the
    // gauge that is deleted next.
    Timer1->stop();
    delete frmProgress;
    event->accept();
}
