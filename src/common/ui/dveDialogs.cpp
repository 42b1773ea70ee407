/*
 * Builds message boxes whose size follows from the font, the text and the number of buttons, and
 * returns the answer as a number. TimedMessage goes through TimedMessageDlg, which builds the form
 * and hands it either to the installed presenter or to exec(). A click on a button other than
 * Help, the end of the countdown and the caption's close button end in done() with their result.
 * Captions and results come from one button table, indexed by bit number.
 */
#include "dveDialogs.h"

#include "FontUtils.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// The position in the table is the bit number, so the order must follow TDialogButtonBit: mbRetry
// is 1u << 5 and entry 5 is "Retry". The name becomes the button's object name, by which Button()
// finds it again, so names must stay unique.
constexpr std::array<TDialogButtonInfo, kDialogButtonCount> kButtons = {{
    {"Yes", 54, mrYes},
    {"No", 55, mrNo},
    {"OK", 56, mrOk},
    {"Cancel", 57, mrCancel},
    {"Abort", 61, mrAbort},
    {"Retry", 62, mrRetry},
    {"Ignore", 63, mrIgnore},
    {"All", 64, mrAll},
    {"NoToAll", 65, mrNoToAll},
    {"YesToAll", 66, mrYesToAll},
    {"Help", 58, mrNone},
}};

constexpr int kIconSize = 32;
constexpr int kCountdownIntervalMs = 1000;
// The layout is designed for a screen this wide; narrower screens scale it down.
constexpr int kDesignScreenWidth = 1024;

// While this is empty, TimedMessageDlg runs the dialog with exec().
DialogPresenter g_presenter;

// a * b / c to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c)
{
    // Working in double keeps the product from overflowing an int. mulDiv(10, 7, 4) is 17.5 and
    // gives 18. c must not be zero.
    return int(std::lround(double(a) * double(b) / double(c)));
}

QString kindCaption(TDialogKind kind)
{
    switch (kind) {
    case dkWarning:
        return Message(50);
    case dkError:
        return Message(51);
    case dkInformation:
        return Message(52);
    case dkConfirmation:
        return Message(53);
    case dkCustom:
        break;
    }
    return QString();
}

// For dkCustom this returns false and leaves *icon as it was, so the caller may use the icon only
// after true.
bool kindIcon(TDialogKind kind, QStyle::StandardPixmap* icon)
{
    switch (kind) {
    case dkWarning:
        *icon = QStyle::SP_MessageBoxWarning;
        return true;
    case dkError:
        *icon = QStyle::SP_MessageBoxCritical;
        return true;
    case dkInformation:
        *icon = QStyle::SP_MessageBoxInformation;
        return true;
    case dkConfirmation:
        *icon = QStyle::SP_MessageBoxQuestion;
        return true;
    case dkCustom:
        break;
    }
    return false;
}

// The texts carry Windows line ends (and message 107 the reversed pair); the label wants '\n'.
QString displayText(const QString& text)
{
    QString out = text;
    // The pairs must go before the single '\r'. Otherwise "a\r\nb" would turn into "a\n\nb" and
    // show an empty line between the two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

} // namespace

const TDialogButtonInfo& DialogButtonInfo(int bit)
{
    // at() throws std::out_of_range for a bit outside 0..10; a negative one turns into a huge
    // index and throws as well.
    return kButtons.at(size_t(bit));
}

TMessageForm::TMessageForm(const QString& text, TDialogKind kind, TDialogButtons buttons, int timeoutSeconds,
                           uint16_t timeoutResult)
    : m_text(text), m_kind(kind), m_buttons(buttons), m_secondsLeft(timeoutSeconds), m_timeoutResult(timeoutResult)
{
    build();
}

void TMessageForm::build()
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    const QSize screen = ScreenSize();
    // A screen 800 pixels wide gives 0.78125, so the 11 point font becomes 8.59 and is rounded to
    // 9. Wider screens than the design width do not enlarge it.
    const double scale = screen.width() >= kDesignScreenWidth ? 1.0 : double(screen.width()) / kDesignScreenWidth;

    QFont font(QStringLiteral("MS Sans Serif"));
    // Rounded half to even, as the original font sizes were.
    font.setPointSize(std::max(1, int(std::nearbyint(11.0 * scale))));
    font.setBold(true);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    const QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of the 52 letters and the font height are the units of the layout:
    // distances are given in quarters of unitX and eighths of unitY, so they grow with the font.
    // With unitX 7 and unitY 16 the margins are 14 and 16, and a button is 88 by 28 pixels.
    const int unitX = fm.horizontalAdvance(letters) / 52;
    const int unitY = fm.height();
    const int hMargin = mulDiv(8, unitX, 4);
    const int vMargin = mulDiv(8, unitY, 8);
    const int hSpacing = mulDiv(10, unitX, 4);
    const int vSpacing = mulDiv(10, unitY, 8);
    const int buttonWidth = mulDiv(50, unitX, 4);
    const int buttonHeight = mulDiv(14, unitY, 8);
    const int buttonSpacing = mulDiv(4, unitX, 4);

    const QString shown = displayText(m_text);
    // The text wraps at half the screen width, and the height of 0 is no limit, as the returned
    // rectangle grows with the lines. The same rectangle sizes both the window and the label.
    const QRect textRect =
        fm.boundingRect(QRect(0, 0, screen.width() / 2, 0), Qt::TextWordWrap | Qt::TextExpandTabs, shown);
    const int textWidth = textRect.width();
    const int textHeight = textRect.height();

    QStyle::StandardPixmap iconKind{};
    const bool hasIcon = kindIcon(m_kind, &iconKind);
    int iconTextWidth = textWidth;
    int iconTextHeight = textHeight;
    if (hasIcon) {
        iconTextWidth += kIconSize + hSpacing;
        iconTextHeight = std::max(iconTextHeight, kIconSize);
    }

    int count = 0;
    for (int bit = 0; bit < kDialogButtonCount; ++bit)
        count += (m_buttons >> bit) & 1;
    // Three buttons 88 wide with gaps of 7 take 264 + 14 = 278 pixels. Without buttons the width
    // is 0, not a negative gap.
    const int groupWidth = count ? buttonWidth * count + buttonSpacing * (count - 1) : 0;

    const int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * hMargin;
    const int clientHeight = iconTextHeight + buttonHeight + vSpacing + 2 * vMargin;
    setFixedSize(clientWidth, clientHeight);
    move(screen.width() / 2 - clientWidth / 2, screen.height() / 2 - clientHeight / 2);

    if (m_kind == dkCustom) {
        setWindowTitle(ProgramTitle());
    } else {
        // An empty or blank program title leaves the kind's caption alone, without the dash.
        const QString title = ProgramTitle().trimmed();
        setWindowTitle((title.isEmpty() ? QString() : title + QStringLiteral(" - ")) + kindCaption(m_kind));
    }

    if (hasIcon) {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(style()->standardIcon(iconKind, nullptr, this).pixmap(kIconSize, kIconSize));
        image->setGeometry(hMargin, vMargin, kIconSize, kIconSize);
    }

    m_label = new QLabel(shown, this);
    m_label->setObjectName(QStringLiteral("Message"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    // The difference is the room taken by the icon and its gap: 32 + 18 = 50 pixels when hSpacing
    // is 18, and 0 without an icon.
    m_label->setGeometry(iconTextWidth - textWidth + hMargin, vMargin, textWidth, textHeight);

    const bool hasOk = m_buttons & mbOK;
    // Yes and No together make Yes the default and No the cancel button; a lone OK is both. The
    // last choice need not be in the set: for Abort, Retry and Ignore the cancel bit falls to
    // mbOK, no button matches it and m_cancel stays null.
    const TDialogButtonBit defaultBit = hasOk ? mbOK : (m_buttons & mbYes) ? mbYes : mbRetry;
    const TDialogButtonBit cancelBit = (m_buttons & mbCancel) ? mbCancel : (m_buttons & mbNo) ? mbNo : mbOK;

    int x = (clientWidth - groupWidth) / 2;
    const int y = iconTextHeight + vMargin + vSpacing;
    for (int bit = 0; bit < kDialogButtonCount; ++bit) {
        if (!((m_buttons >> bit) & 1))
            continue;
        const TDialogButtonInfo& info = kButtons[size_t(bit)];
        auto* button = new QPushButton(Message(info.message), this);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        if ((1u << bit) == defaultBit) {
            button->setDefault(true);
            m_default = button;
        }
        if ((1u << bit) == cancelBit)
            m_cancel = button;
        if ((1u << bit) == mbHelp) {
            // Help opens a second dialog with no time limit and leaves this one open, so it yields
            // no result here.
            connect(button, &QPushButton::clicked, this,
                    [] { TimedMessageDlg(Message(59), dkInformation, mbOK, 0, mrOk); });
        } else {
            const int result = info.result;
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        }
    }
    if (m_default)
        m_default->setFocus();

    m_countdown = new QTimer(this);
    // A coarse timer may run 5 % late on every tick; the refusal must close within its seconds.
    m_countdown->setTimerType(Qt::PreciseTimer);
    m_countdown->setInterval(kCountdownIntervalMs);
    connect(m_countdown, &QTimer::timeout, this, &TMessageForm::CountdownTick);
    m_countdown->start();

    // This comes last because it reaches only children that already exist. The geometry set above
    // stays as it is, and without shrink so do the point sizes.
    FixFonts(this);
}

QPushButton* TMessageForm::Button(TDialogButtonBit bit) const
{
    // A value of 0 or of several bits combined equals no single bit, so it gives null.
    for (int b = 0; b < kDialogButtonCount; ++b)
        if ((1u << b) == unsigned(bit))
            return findChild<QPushButton*>(QString::fromLatin1(kButtons[size_t(b)].name), Qt::FindDirectChildrenOnly);
    return nullptr;
}

void TMessageForm::CountdownTick()
{
    // A limit of zero or less leaves the ticks without effect, and so does a countdown that has
    // already run out. From 3, the third tick closes the dialog.
    if (m_secondsLeft <= 0)
        return;
    if (--m_secondsLeft == 0)
        done(m_timeoutResult);
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    // Escape answers with the cancel button's own result, so a Yes/No question gives mrNo where
    // the caption's close button gives mrCancel. The event is accepted even without a cancel
    // button. Passed on to QDialog it would call reject(), and a dialog such as Abort/Retry/Ignore
    // would close with an answer it does not offer.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_cancel)
            m_cancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageForm::reject()
{
    done(mrCancel);
}

TMessageForm* BuildMessageForm(const QString& text, TDialogKind kind, TDialogButtons buttons, int timeoutSeconds,
                               uint16_t timeoutResult)
{
    return new TMessageForm(text, kind, buttons, timeoutSeconds, timeoutResult);
}

int TimedMessageDlg(const QString& text, TDialogKind kind, TDialogButtons buttons, int timeoutSeconds,
                    uint16_t timeoutResult)
{
    // The form has no parent, so this pointer owns it and frees it after the result is known, also
    // when the presenter throws. A presenter gets the form with its countdown already started, and
    // its return value is passed on unchanged.
    const std::unique_ptr<TMessageForm> form(BuildMessageForm(text, kind, buttons, timeoutSeconds, timeoutResult));
    if (g_presenter)
        return g_presenter(*form);
    return form->exec();
}

void TimedMessage(const QString& text, TDialogKind kind, int timeoutSeconds)
{
    TimedMessageDlg(text, kind, mbOK, timeoutSeconds, mrCancel);
}

DialogPresenter SetDialogPresenter(DialogPresenter presenter)
{
    // The old presenter is moved out before the new one takes its place, so a caller can hand the
    // returned one back later to restore it.
    DialogPresenter previous = std::move(g_presenter);
    g_presenter = std::move(presenter);
    return previous;
}
