/*
 * Drives the modal message dialogs with real key presses, clicks and timers, and checks their
 * buttons, captions, layout, fonts and results. exec() blocks until the dialog closes, so a test
 * first arms whenModal, whose timer fires inside the dialog's own event loop and acts on the form
 * from there. The fixture fixes screen size, dpi, program title and message table before each
 * test, so expected pixels and texts don't depend on the machine. Tests of layout, fonts and
 * countdown inspect a built form without running it.
 */
#include "FontUtils.h"
#include "dveDialogs.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs action on the modal message dialog as soon as it is up (bounded: a dialog that never
// appears fails the test instead of hanging it).
void whenModal(std::function<void(TMessageForm*)> action)
{
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    // The lambda outlives this call, so it holds its own copies of action and of the shared clock.
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, action] {
        if (auto* form = qobject_cast<TMessageForm*>(QApplication::activeModalWidget())) {
            // Deferred deletion is needed here: the timer's connection owns this running lambda,
            // and deleting the timer at once would destroy the lambda and action with it.
            poll->deleteLater();
            action(form);
        } else if (deadline->elapsed() > 10000) {
            poll->deleteLater();
            ADD_FAILURE() << "no modal dialog appeared";
        }
    });
    poll->start(10);
}

// Keys go to the child that has the focus, as they would from a keyboard; one it ignores travels
// up to the form. With no focused child the form gets the key itself.
void pressKey(TMessageForm* form, Qt::Key key)
{
    QWidget* target = form->focusWidget() ? form->focusWidget() : form;
    QTest::keyClick(target, key);
}

class DialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before each test, since one test overwrites entries 51 and 56. The title is read
        // from the table, so the table has to be filled first.
        InitMessageTable();
        SetProgramTitle(Message(101));
        SetScreenSizeForTesting(QSize(1280, 1024));
        SetScreenDpiForTesting(96);
    }
    void TearDown() override
    {
        SetScreenSizeForTesting(std::nullopt);
        SetScreenDpiForTesting(std::nullopt);
        // A presenter left in place would answer the next test's dialogs without showing them, and
        // it may hold references to locals of the test that set it.
        SetDialogPresenter({});
    }

    static std::unique_ptr<TMessageForm> build(TDialogButtons buttons, TDialogKind kind = dkConfirmation,
                                               const QString& text = QStringLiteral("Текст"))
    {
        // The caller owns the form. A timeout of 0 means no countdown, so such a form waits for
        // the user however long a test takes.
        return std::unique_ptr<TMessageForm>(BuildMessageForm(text, kind, buttons, 0, mrCancel));
    }
};

// One set of buttons and what it implies: which button Enter presses, which one stands for
// cancelling, and how Esc ends the dialog.
struct ButtonRuleCase
{
    TDialogButtons buttons;
    const char* defaultName; // "" for none
    const char* cancelName;  // "" for none
    int escResult;           // mrNone when Esc does nothing
};

class DialogButtonRules : public DialogTest, public testing::WithParamInterface<ButtonRuleCase>
{
};

TEST_P(DialogButtonRules, DefaultCancelAndEsc)
{
    const ButtonRuleCase& c = GetParam();
    auto form = build(c.buttons);
    EXPECT_EQ(form->DefaultButton() ? form->DefaultButton()->objectName() : QString(), QLatin1String(c.defaultName));
    EXPECT_EQ(form->CancelButton() ? form->CancelButton()->objectName() : QString(), QLatin1String(c.cancelName));
    if (form->DefaultButton()) {
        EXPECT_TRUE(form->DefaultButton()->isDefault());
    }

    // exec() would not return if Esc closes nothing, so this case shows the form without a loop of
    // its own and checks that it stays visible.
    if (c.escResult == mrNone) {
        form->show();
        pressKey(form.get(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible()) << "Esc without a cancel button closes nothing";
        return;
    }
    whenModal([](TMessageForm* f) { pressKey(f, Qt::Key_Escape); });
    EXPECT_EQ(form->exec(), c.escResult);
}

// Cancel is preferred to No for Esc when both are present; without Cancel, No takes the role, and
// a lone OK is both default and cancel button. Abort, Retry and Ignore have a default but no
// cancel button.
INSTANTIATE_TEST_SUITE_P(Sets, DialogButtonRules,
                         testing::Values(ButtonRuleCase{mbYes | mbNo, "Yes", "No", mrNo},
                                         ButtonRuleCase{mbOK, "OK", "OK", mrOk},
                                         ButtonRuleCase{mbOK | mbCancel, "OK", "Cancel", mrCancel},
                                         ButtonRuleCase{mbYes | mbNo | mbCancel, "Yes", "Cancel", mrCancel},
                                         ButtonRuleCase{mbAbort | mbRetry | mbIgnore, "Retry", "", mrNone},
                                         ButtonRuleCase{mbAll, "", "", mrNone}));

TEST_F(DialogTest, EnterPressesTheDefaultButton)
{
    auto form = build(mbYes | mbNo);
    whenModal([](TMessageForm* f) { pressKey(f, Qt::Key_Return); });
    EXPECT_EQ(form->exec(), mrYes);
}

TEST_F(DialogTest, EveryButtonHasItsCaptionPlaceAndResult)
{
    // Bits 0 to 10, one for each of the eleven buttons.
    const TDialogButtons all = 0x7FF;
    for (int bit = 0; bit < kDialogButtonCount; ++bit) {
        const TDialogButtonInfo& info = DialogButtonInfo(bit);
        auto form = build(all);
        QPushButton* button = form->Button(TDialogButtonBit(1u << bit));
        ASSERT_NE(button, nullptr) << info.name;
        EXPECT_EQ(button->objectName(), QLatin1String(info.name));
        EXPECT_EQ(button->text(), Message(info.message));
        // Comparing each button with its left neighbour is enough to prove the order of the whole
        // row.
        if (bit > 0) {
            const QPushButton* before = form->Button(TDialogButtonBit(1u << (bit - 1)));
            EXPECT_GT(button->x(), before->x()) << "buttons are laid out in bit order";
            EXPECT_EQ(button->y(), before->y());
        }
        // Clicking it would leave exec() below waiting with nothing to end it.
        if (bit == 10)
            continue; // Help does not close the dialog
        whenModal([bit](TMessageForm* f) { f->Button(TDialogButtonBit(1u << bit))->click(); });
        EXPECT_EQ(form->exec(), info.result) << info.name;
    }
    EXPECT_EQ(build(mbOK)->Button(mbYes), nullptr);
}

// The result is mrCancel even though this set has no Cancel button; Esc on the same set gives mrNo
// instead.
TEST_F(DialogTest, ClosingThroughTheCaptionGivesCancel)
{
    auto form = build(mbYes | mbNo);
    whenModal([](TMessageForm* f) { f->close(); });
    EXPECT_EQ(form->exec(), mrCancel);
}

TEST_F(DialogTest, TimesOutWithItsTimeoutResult)
{
    QElapsedTimer clock;
    clock.start();
    // Neither button yields mrIgnore, so this result can come only from the timeout of one second.
    // The bounds below leave room for a timer that fires slightly early and for a slow machine.
    EXPECT_EQ(TimedMessageDlg(QStringLiteral("Закроется сам"), dkWarning, mbYes | mbNo, 1, mrIgnore), mrIgnore);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(DialogTest, CountdownClosesAtZeroAndNeverWithoutATimeout)
{
    std::unique_ptr<TMessageForm> form(BuildMessageForm(QStringLiteral("x"), dkError, mbOK, 3, mrAbort));
    EXPECT_EQ(form->SecondsLeft(), 3);
    EXPECT_EQ(form->TimeoutResult(), mrAbort);
    // Ticks are called by hand, so no real time passes: 3 goes to 2, then 1 with no result yet,
    // and the third tick reaches zero and sets mrAbort.
    form->CountdownTick();
    form->CountdownTick();
    EXPECT_EQ(form->SecondsLeft(), 1);
    EXPECT_EQ(form->result(), mrNone);
    form->CountdownTick();
    EXPECT_EQ(form->result(), mrAbort);

    // Zero and negative timeouts both mean no countdown: five ticks change neither the counter nor
    // the result.
    for (int timeout : {0, -1}) {
        std::unique_ptr<TMessageForm> endless(BuildMessageForm(QStringLiteral("x"), dkError, mbOK, timeout, mrAbort));
        for (int i = 0; i < 5; ++i)
            endless->CountdownTick();
        EXPECT_EQ(endless->SecondsLeft(), timeout);
        EXPECT_EQ(endless->result(), mrNone);
    }
}

TEST_F(DialogTest, TheNestedLoopKeepsServingTimersAndPostedEvents)
{
    bool timerFired = false;
    bool posted = false;
    QTimer::singleShot(50, [&] { timerFired = true; });
    QMetaObject::invokeMethod(
        qApp, [&] { posted = true; }, Qt::QueuedConnection);
    // OK is clicked only after both events were delivered inside the dialog's loop. If either is
    // held back, the dialog times out after 5 seconds with mrCancel and the check for mrOk fails.
    whenModal([&](TMessageForm* f) {
        // The form is the parent, so this timer ends with the dialog. The inner lambda copies f
        // because the parameter is gone by the time the timer fires.
        auto* wait = new QTimer(f);
        QObject::connect(wait, &QTimer::timeout, f, [&, f] {
            if (timerFired && posted)
                f->Button(mbOK)->click();
        });
        wait->start(10);
    });
    EXPECT_EQ(TimedMessageDlg(QStringLiteral("x"), dkInformation, mbOK, 5, mrCancel), mrOk);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(posted);
}

struct CaptionCase
{
    TDialogKind kind;
    const char* title;
    const char* caption;
    bool icon;
};

class DialogCaptions : public DialogTest, public testing::WithParamInterface<CaptionCase>
{
};

TEST_P(DialogCaptions, TitleAndKind)
{
    const CaptionCase& c = GetParam();
    // Replaces the title from SetUp before the form is built, as the caption is composed from it.
    SetProgramTitle(QString::fromUtf8(c.title));
    auto form = build(mbOK, c.kind);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Image")) != nullptr, c.icon);
}

// The caption is the trimmed title, " - " and the text of the kind. A blank title drops the
// separator too, and dkCustom adds neither text nor icon.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DialogCaptions,
    testing::Values(CaptionCase{dkWarning, "ЗИРК ДВЭ ТАЛВ", "ЗИРК ДВЭ ТАЛВ - ВНИМАНИЕ !", true},
                    CaptionCase{dkError, "ЗИРК ДВЭ ТАЛВ", "ЗИРК ДВЭ ТАЛВ - ОШИБКА !!", true},
                    CaptionCase{dkInformation, "ЗИРК ДВЭ ТАЛВ", "ЗИРК ДВЭ ТАЛВ - Информация", true},
                    CaptionCase{dkConfirmation, "ЗИРК ДВЭ ТАЛВ", "ЗИРК ДВЭ ТАЛВ - Подтвердите ..", true},
                    CaptionCase{dkCustom, "ЗИРК ДВЭ ТАЛВ", "ЗИРК ДВЭ ТАЛВ", false},
                    CaptionCase{dkError, "  Title  ", "Title - ОШИБКА !!", true},
                    CaptionCase{dkError, "", "ОШИБКА !!", true}, CaptionCase{dkError, "   ", "ОШИБКА !!", true}));

TEST_F(DialogTest, CaptionsAndButtonTextsFollowTheMessageTable)
{
    SetMessage(51, QStringLiteral("Error"));
    SetMessage(56, QStringLiteral("Fine"));
    auto form = build(mbOK, dkError);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ЗИРК ДВЭ ТАЛВ - Error"));
    EXPECT_EQ(form->Button(mbOK)->text(), QStringLiteral("Fine"));
}

TEST_F(DialogTest, LongTextsWrapAtHalfTheScreen)
{
    // 1200 characters, far more than fits in 640 pixels, so the label has to grow downwards.
    const QString longText = QString(QStringLiteral("слово ")).repeated(200);
    auto wide = build(mbOK, dkWarning, longText);
    QLabel* label = wide->MessageLabel();
    EXPECT_LE(label->width(), 1280 / 2);
    EXPECT_GT(label->height(), 3 * label->fontMetrics().height());
    EXPECT_GE(wide->width(), label->x() + label->width());
    EXPECT_GT(label->x(), 32) << "the text stands right of the icon";

    // Eleven buttons are wider than a short text: the button row sets the width, centred.
    auto buttons = build(0x7FF, dkCustom, QStringLiteral("?"));
    const QPushButton* first = buttons->Button(mbYes);
    const QPushButton* last = buttons->Button(mbHelp);
    // Centred means equal margins: in a form 1000 wide, a row starting at 20 has to end at 980.
    EXPECT_EQ(first->x(), buttons->width() - (last->x() + last->width()));
    EXPECT_LT(buttons->MessageLabel()->width(), last->x() + last->width() - first->x());
}

TEST_F(DialogTest, NarrowScreensScaleTheFont)
{
    struct Case
    {
        int width;
        int points;
    };
    // The expected sizes match 11 * width / 1024, rounded and capped at 11: 800 gives 8.6, so 9,
    // and 640 gives 6.9, so 7.
    for (const Case& c : {Case{1280, 11}, Case{1024, 11}, Case{800, 9}, Case{640, 7}}) {
        SetScreenSizeForTesting(QSize(c.width, c.width * 3 / 4));
        auto form = build(mbOK);
        EXPECT_EQ(form->font().pointSize(), c.points) << c.width;
        EXPECT_TRUE(form->font().bold());
        // Centred on the screen.
        EXPECT_EQ(form->x(), c.width / 2 - form->width() / 2);
    }
}

TEST_F(DialogTest, FontsAreFixedOffNinetySixDpi)
{
    EXPECT_EQ(build(mbOK)->font().family(), QStringLiteral("MS Sans Serif"));
    // The screen stays 1280 wide, so only the dpi can account for the change of family.
    SetScreenDpiForTesting(120);
    auto form = build(mbOK);
    EXPECT_EQ(form->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form->font().pointSize(), 11);
}

TEST_F(DialogTest, ThePresenterHookAnswersWithoutShowing)
{
    QString seenText;
    TDialogKind seenKind = dkCustom;
    int seenTimeout = 0;
    // The hook receives the finished form in place of a modal loop, and what it returns is the
    // dialog's result, so whenModal isn't needed here.
    SetDialogPresenter([&](TMessageForm& f) {
        seenText = f.Text();
        seenKind = f.Kind();
        seenTimeout = f.SecondsLeft();
        EXPECT_EQ(f.Buttons(), TDialogButtons(mbOK));
        return int(mrOk);
    });
    TimedMessage(Message(102), dkError, 10);
    EXPECT_EQ(seenText, QStringLiteral("АРМ Контроля уже загружен!"));
    EXPECT_EQ(seenKind, dkError);
    EXPECT_EQ(seenTimeout, 10);
    // Installing a hook hands back the one it replaces, here the lambda above, so a caller can
    // restore it.
    auto previous = SetDialogPresenter([](TMessageForm&) { return int(mrNo); });
    EXPECT_TRUE(bool(previous));
    EXPECT_EQ(TimedMessageDlg(QStringLiteral("?"), dkConfirmation, mbYes | mbNo, 0, 0), mrNo);
}

} // namespace
