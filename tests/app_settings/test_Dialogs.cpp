/*
 * Drives the parameters dialog and the login dialog with simulated keys and clicks, and checks
 * their layout, validation, results and stored settings. For a modal run, a test first queues its
 * actions and then opens the dialog, whose own event loop carries them out. Message boxes are
 * caught by a replaced presenter, so nothing waits for a person. The presenter, the settings error
 * hook, the screen size and the language file are shared by the whole process, so the tests that
 * change them set them back.
 */
#include "CommaText.h"
#include "FontUtils.h"
#include "IniText.h"
#include "LoginDlg.h"
#include "Settings.h"
#include "dveDialogs.h"
#include "fmSetup.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Failures show texts rather than bytes.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Searches all levels below the parent by object name. EXPECT is used because ASSERT needs a
// function returning void; the name in the message tells which control was missing.
template <typename W> W* child(QWidget* parent, const char* name)
{
    W* w = parent->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Replaces the old text key by key, so the dialog reacts as it does to a user. Takes a line edit
// or an editable combo box, whose keys go to its inner line edit.
void typeInto(QWidget* w, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        w = combo->lineEdit();
    auto* edit = qobject_cast<QLineEdit*>(w);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Answers the next modal dialog from inside its own event loop, the way a user would.
void whenModal(std::function<void(QWidget*)> act)
{
    // Has to be queued before the dialog is run: the zero timer fires once the dialog's loop
    // turns. The action must close the dialog in the end, or the call that opened it does not
    // return. The assertion leaves only this lambda, not the test.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
}

// --- Parameters dialog -----------------------------------------------------------------------

class ParamsDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Only a name so far. The file does not exist until a test or the dialog writes it, which
        // lets a test prove that nothing was stored.
        m_path = m_dir.filePath(QStringLiteral("zol.ini"));
    }
    QTemporaryDir m_dir;
    QString m_path;
};

// Pins captions, sizes and positions to fixed values, so a change of the layout has to be made
// here too.
TEST_F(ParamsDialog, HasTheDesignedControls)
{
    TfmZOLParams dlg;
    EXPECT_EQ(dlg.objectName(), u"fmZOLParams");
    EXPECT_EQ(dlg.windowTitle(), u"Параметры ЗИРК");
    EXPECT_EQ(dlg.size(), QSize(385, 284));
    EXPECT_EQ(child<QLabel>(&dlg, "lbResKernWS")->text(), u"Резервный сервер");
    EXPECT_EQ(child<QLineEdit>(&dlg, "edResKernWS")->geometry(), QRect(119, 16, 253, 21));
    EXPECT_EQ(child<QCheckBox>(&dlg, "cbTCPScreen")->text(),
              u" Использовать протокол TCP-IP (порт 25001) для связи с РМТ  ");
    EXPECT_EQ(child<QCheckBox>(&dlg, "cbGreyscale")->text(), u" Монохромное отображение экранов (оттенки серого)  ");
    QPushButton* ok = child<QPushButton>(&dlg, "btOK");
    EXPECT_EQ(ok->text(), u"ОК");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), QRect(212, 252, 80, 25));
    EXPECT_EQ(child<QPushButton>(&dlg, "btCancel")->text(), u"Отмена");
    // The screen recording group lies under the first part, every field inside the dialog.
    auto* group = child<QGroupBox>(&dlg, "gbScreens");
    EXPECT_EQ(group->title(), u"Запись экранов");
    EXPECT_LT(group->geometry().bottom(), ok->geometry().top());
    for (const char* name : {"cbScreenRec", "edScreenDir", "seScreenRate", "seScreenLinks", "seScreenKeep"}) {
        // Searching from the group rather than the dialog also proves that the field lies inside
        // the group.
        QWidget* w = child<QWidget>(group, name);
        // A child's geometry is relative to its parent, so it is compared with a rectangle at the
        // origin, not with the group's own geometry.
        EXPECT_TRUE(QRect(QPoint(0, 0), group->size()).contains(w->geometry())) << name;
    }
    EXPECT_EQ(child<QSpinBox>(group, "seScreenRate")->maximum(), 5);
    EXPECT_EQ(child<QSpinBox>(group, "seScreenKeep")->minimum(), 0);
}

// The group starts at the defaults: off, screens/, 2 a second, 16 links, 30 days.
TEST_F(ParamsDialog, ScreenGroupShowsTheDefaultsAndGivesBackWhatIsSet)
{
    TfmZOLParams dlg;
    const TScreenRecordingSettings shown = dlg.ScreenRecording();
    EXPECT_FALSE(shown.Enabled);
    EXPECT_EQ(shown.Directory, u"screens/");
    EXPECT_EQ(shown.Rate, 2);
    EXPECT_EQ(shown.Links, 16);
    EXPECT_EQ(shown.KeepDays, 30);
    // Every value differs from the default checked above, so a setter that did nothing would show.
    // Zero days is the lower limit of its field and must come back as zero.
    TScreenRecordingSettings s;
    s.Enabled = true;
    s.Directory = QStringLiteral("/srv/screens");
    s.Rate = 4;
    s.Links = 3;
    s.KeepDays = 0;
    dlg.SetScreenRecording(s);
    const TScreenRecordingSettings back = dlg.ScreenRecording();
    EXPECT_TRUE(back.Enabled);
    EXPECT_EQ(back.Directory, u"/srv/screens");
    EXPECT_EQ(back.Rate, 4);
    EXPECT_EQ(back.Links, 3);
    EXPECT_EQ(back.KeepDays, 0);
    // A folder of blanks is the default one.
    typeInto(child<QLineEdit>(&dlg, "edScreenDir"), QStringLiteral("   "));
    EXPECT_EQ(dlg.ScreenRecording().Directory, u"screens/");
}

// Selecting first makes the digits replace the old number: with 30 shown, typing 7 gives 7 and not
// a longer number. Tab then leaves the field, which completes the entry.
void setSpin(QWidget* parent, const char* name, int value)
{
    QSpinBox* box = child<QSpinBox>(parent, name);
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Tab);
}

// OK takes the group's values into the caller's settings and the file; a folder that cannot hold
// screen files is told in an error message and the dialog stays open until it is put right.
TEST_F(ParamsDialog, ScreenGroupIsCheckedThenStored)
{
    // An ordinary file takes the name, so the path exists but cannot serve as a folder.
    const QString aFile = m_dir.filePath(QStringLiteral("a-file"));
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QStringList shown;
    // Answers message boxes without showing them. The lambda refers to a local list, so the
    // previous presenter is put back before the test ends.
    DialogPresenter previous = SetDialogPresenter([&](TMessageForm& form) {
        shown << form.Text();
        return int(mrOk);
    });
    bool stayedOpen = false;
    whenModal([&](QWidget* modal) {
        QTest::mouseClick(child<QCheckBox>(modal, "cbScreenRec"), Qt::LeftButton);
        typeInto(child<QLineEdit>(modal, "edScreenDir"), aFile);
        setSpin(modal, "seScreenRate", 5);
        setSpin(modal, "seScreenLinks", 4);
        setSpin(modal, "seScreenKeep", 7);
        QTest::mouseClick(child<QPushButton>(modal, "btOK"), Qt::LeftButton);
        // The click is handled before mouseClick returns, so the refusal has already happened
        // here. The value is kept and checked after the dialog has closed.
        stayedOpen = modal->isVisible();
        // A relative folder is accepted and kept as typed, not turned into a full path.
        typeInto(child<QLineEdit>(modal, "edScreenDir"), QStringLiteral("my-screens/"));
        QTest::mouseClick(child<QPushButton>(modal, "btOK"), Qt::LeftButton);
    });
    TZOLSettings s;
    TScreenRecordingSettings screens;
    // Returns only after the second OK; the whole action above runs inside this call.
    EXPECT_TRUE(TfmZOLParams::Edit(nullptr, s, screens, m_dir.path() + u'/', m_path));
    SetDialogPresenter(previous);

    EXPECT_TRUE(stayedOpen);
    // One message in all: the first OK was refused and the second passed without complaint.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(aFile)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(u"не папка")) << shown[0].toStdString();
    EXPECT_TRUE(screens.Enabled);
    EXPECT_EQ(screens.Directory, u"my-screens/");
    EXPECT_EQ(screens.Rate, 5);
    EXPECT_EQ(screens.Links, 4);
    EXPECT_EQ(screens.KeepDays, 7);
    // Read again from disk, so this proves the write and not only the update of the caller's
    // settings.
    const std::optional<IniText> ini = IniText::load(m_path);
    ASSERT_TRUE(ini);
    const TScreenRecordingSettings stored = TScreenRecordingSettings::Read(*ini);
    EXPECT_TRUE(stored.Enabled);
    EXPECT_EQ(stored.Directory, u"my-screens/");
    EXPECT_EQ(stored.Rate, 5);
    EXPECT_EQ(stored.Links, 4);
    EXPECT_EQ(stored.KeepDays, 7);
}

// The recordings' archive (the archive window's folder in the same file) never takes screen files.
TEST_F(ParamsDialog, TheArchiveFolderIsRefused)
{
    const QString archive = m_dir.filePath(QStringLiteral("archive"));
    QDir().mkpath(archive);
    QFile ini(m_path);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The stored folder ends in a slash while the one typed below does not; the two must still be
    // recognised as the same folder.
    ini.write(QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=%1/\n").arg(archive).toUtf8());
    ini.close();
    QStringList shown;
    DialogPresenter previous = SetDialogPresenter([&](TMessageForm& form) {
        shown << form.Text();
        return int(mrOk);
    });
    whenModal([&](QWidget* modal) {
        QTest::mouseClick(child<QCheckBox>(modal, "cbScreenRec"), Qt::LeftButton);
        typeInto(child<QLineEdit>(modal, "edScreenDir"), archive);
        QTest::mouseClick(child<QPushButton>(modal, "btOK"), Qt::LeftButton);
        // The refused OK leaves the dialog open, so Escape is needed to end the modal loop. It is
        // also why Edit returns false.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    TZOLSettings s;
    TScreenRecordingSettings screens;
    EXPECT_FALSE(TfmZOLParams::Edit(nullptr, s, screens, m_dir.path() + u'/', m_path));
    SetDialogPresenter(previous);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(u"архиве записей разговоров")) << shown[0].toStdString();
    // The box was ticked in the dialog, but a cancelled edit must not reach the caller's settings.
    EXPECT_FALSE(screens.Enabled);
}

TEST_F(ParamsDialog, SettersAndGettersTrimOnlyTheAddress)
{
    TfmZOLParams dlg;
    dlg.SetReserveServer(QStringLiteral("  10.0.0.2 : 25000 "));
    dlg.SetTCPScreenUse(true);
    dlg.SetGreyscale(false);
    EXPECT_EQ(dlg.ReserveServer(), u"10.0.0.2 : 25000");
    EXPECT_TRUE(dlg.TCPScreenUse());
    EXPECT_FALSE(dlg.Greyscale());
    EXPECT_TRUE(child<QCheckBox>(&dlg, "cbTCPScreen")->isChecked());
}

// One run of the edit test: what is typed, whether OK or Escape ends the dialog, and the address
// expected afterwards.
struct EditCase
{
    const char* name;
    QString typed;
    bool confirm;
    QString storedReserve; // "<none>": the file is not written
};

// Takes the temporary folder from the fixture and the case from the parameter interface.
class ParamsEdit : public ParamsDialog, public testing::WithParamInterface<EditCase>
{
};

// Starts from known settings, changes all three controls and ends the dialog. After OK the
// caller's settings and the file must both hold the new values; after Escape the settings are as
// before and no file appears.
TEST_P(ParamsEdit, OkStoresCancelKeeps)
{
    TZOLSettings s;
    s.ReserveServerAddress = QStringLiteral("old-reserve");
    // The two flags start with opposite values, and one click on each box reverses them, so both
    // directions are tested.
    s.TCPScreenUse = false;
    s.Greyscale = true;
    const EditCase c = GetParam();
    whenModal([c](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), u"fmZOLParams");
        auto* edit = child<QLineEdit>(modal, "edResKernWS");
        EXPECT_EQ(edit->text(), u"old-reserve");
        EXPECT_TRUE(child<QCheckBox>(modal, "cbGreyscale")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(modal, "cbTCPScreen")->isChecked());
        typeInto(edit, c.typed);
        QTest::mouseClick(child<QCheckBox>(modal, "cbTCPScreen"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(modal, "cbGreyscale"), Qt::LeftButton);
        if (c.confirm)
            QTest::mouseClick(child<QPushButton>(modal, "btOK"), Qt::LeftButton);
        else
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(TfmZOLParams::Edit(nullptr, s, m_path), c.confirm);

    // A marker is needed because an empty address is a real result: typing only blanks stores an
    // empty reserve server.
    if (c.storedReserve == u"<none>") {
        EXPECT_EQ(s.ReserveServerAddress, u"old-reserve");
        EXPECT_FALSE(s.TCPScreenUse);
        EXPECT_TRUE(s.Greyscale);
        // The fixture made no file, so its absence shows that Escape wrote nothing at all.
        EXPECT_FALSE(QFile::exists(m_path));
        return;
    }
    EXPECT_EQ(s.ReserveServerAddress, c.storedReserve);
    EXPECT_TRUE(s.TCPScreenUse);
    EXPECT_FALSE(s.Greyscale);
    const TZOLSettings stored = ReadSettings(m_path);
    EXPECT_EQ(stored.ReserveServerAddress, c.storedReserve);
    EXPECT_TRUE(stored.TCPScreenUse);
    EXPECT_FALSE(stored.Greyscale);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ParamsEdit,
    testing::Values(EditCase{"OkTrimsAndStores", QStringLiteral("  10.0.0.2  "), true, QStringLiteral("10.0.0.2")},
                    EditCase{"BlanksTurnTheReserveOff", QStringLiteral("   "), true, QString()},
                    EditCase{"EscapeChangesNothing", QStringLiteral("x"), false, QStringLiteral("<none>")}),
    [](const testing::TestParamInfo<EditCase>& i) { return i.param.name; });

// OK still returns true and the caller gets the new address when the file cannot be written; the
// failure is reported once through the hook.
TEST_F(ParamsDialog, FailedWriteIsReportedAndTheValuesStillApply)
{
    QStringList reports;
    // The hook refers to the local list and would outlive it, so it is cleared before the test
    // returns.
    SetSettingsErrorHook([&](const QString& m) { reports << m; });
    TZOLSettings s;
    whenModal([](QWidget* modal) {
        typeInto(child<QLineEdit>(modal, "edResKernWS"), QStringLiteral("r2"));
        QTest::mouseClick(child<QPushButton>(modal, "btOK"), Qt::LeftButton);
    });
    // The folder "nodir" is never made, so creating the file fails whatever rights the test runs
    // with.
    const QString unwritable = m_dir.filePath(QStringLiteral("nodir/zol.ini"));
    EXPECT_TRUE(TfmZOLParams::Edit(nullptr, s, unwritable));
    SetSettingsErrorHook({});
    EXPECT_EQ(s.ReserveServerAddress, u"r2");
    EXPECT_EQ(reports.size(), 1);
}

// Writes directly, without the parameters dialog, to test the path from a failed write through the
// installed hook to the message box.
TEST_F(ParamsDialog, InstalledHookShowsTheFailureInATimedErrorDialog)
{
    QList<std::tuple<QString, int, int>> shown;
    DialogPresenter previous = SetDialogPresenter([&](TMessageForm& form) {
        // The seconds are read when the form is presented, before any countdown, so the full 5 is
        // expected.
        shown << std::make_tuple(form.Text(), int(form.Kind()), form.SecondsLeft());
        return int(mrOk);
    });
    InstallSettingsErrorDialog(5);
    const QString unwritable = m_dir.filePath(QStringLiteral("nodir/zol.ini"));
    EXPECT_FALSE(WriteSettings(TZOLSettings(), unwritable));
    SetSettingsErrorHook({});
    SetDialogPresenter(previous);

    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(std::get<0>(shown[0]), QStringLiteral("Unable to write to ") + unwritable);
    EXPECT_EQ(std::get<1>(shown[0]), int(dkError));
    EXPECT_EQ(std::get<2>(shown[0]), 5);
}

// --- Login dialog ----------------------------------------------------------------------------

const QString kTitle = QStringLiteral("ЗИРК ДВЭ ТАЛВ");
const QString kPrompt17 =
    QStringLiteral("Для начала работы на ЗИРК, пожалуйста введите необходимые параметры авторизации.");

// The main window's login: default caption and banner, server row shown, server not fixed.
std::unique_ptr<TLogDlg> mainWindowLogin(const QString& server, bool rowShown = true)
{
    // A dash asks for the default caption or banner. The server string is passed twice, as the
    // edit text and as the stored list, so "a,b" fills the field with "a,b" and the list with two
    // entries.
    return std::make_unique<TLogDlg>(nullptr, kTitle, false, QStringLiteral("-"), QStringLiteral("-"), kPrompt17,
                                     server, server, false, rowShown);
}

class LoginDialog : public testing::Test
{
protected:
    // A fixed screen makes the dialog's position predictable on any machine. It must be set before
    // a dialog is built, and TearDown lifts it again.
    void SetUp() override { SetScreenSizeForTesting(QSize(1024, 768)); }
    void TearDown() override { SetScreenSizeForTesting(std::nullopt); }
};

TEST_F(LoginDialog, IsBuiltFromTheCallersTexts)
{
    auto dlg = mainWindowLogin(QStringLiteral("127.0.0.1:25000"));
    EXPECT_EQ(dlg->objectName(), u"LogDlg");
    EXPECT_EQ(dlg->windowTitle(), u"ЗИРК ДВЭ ТАЛВ - Авторизация");
    EXPECT_EQ(child<QLabel>(dlg.get(), "lLoginBanner")->text(), u"Авторизация");
    EXPECT_EQ(child<QLabel>(dlg.get(), "lLoginInfo")->text(), kPrompt17);
    // The position below follows from this size: (1024 - 398) / 2 = 313 across and (768 - 526) / 2
    // = 121 down.
    EXPECT_EQ(dlg->size(), QSize(398, 263));
    // Centred across, half its height above the centre.
    EXPECT_EQ(dlg->pos(), QPoint((1024 - 398) / 2, (768 - 2 * 263) / 2));
    QLineEdit* password = child<QLineEdit>(dlg.get(), "edPassword");
    password->setText(QStringLiteral("abc"));
    EXPECT_EQ(password->displayText(), u"***");
    // Without a completer, a typed address is not extended to a similar one from the list.
    EXPECT_EQ(child<QComboBox>(dlg.get(), "cbServer")->completer(), nullptr);
    EXPECT_FALSE(dlg->FemaleIcon());
    EXPECT_EQ(child<QLabel>(dlg.get(), "imIcon_Female")->y(), child<QLabel>(dlg.get(), "imIcon_Male")->y());
    EXPECT_FALSE(child<QLabel>(dlg.get(), "imBanner")->pixmap().isNull());

    // Children of a window that is not shown report themselves invisible, so the pictures can be
    // checked only from here on.
    dlg->show();
    EXPECT_TRUE(child<QLabel>(dlg.get(), "imIcon_Male")->isVisible());
    EXPECT_FALSE(child<QLabel>(dlg.get(), "imIcon_Female")->isVisible());
    // Asks the dialog which child holds its focus, which does not depend on the window being the
    // active one.
    EXPECT_EQ(dlg->focusWidget(), child<QLineEdit>(dlg.get(), "edID"));
}

// Texts given to the constructor and the caption and banner they must produce. asIs selects
// whether the caption is used by itself or the title is combined with the default.
struct CaptionCase
{
    const char* name;
    QString title;
    bool asIs;
    QString caption;
    QString banner;
    QString expectedCaption;
    QString expectedBanner;
};

class LoginCaption : public LoginDialog, public testing::WithParamInterface<CaptionCase>
{
};

// The prompt is passed as a dash in all cases, so its default text is expected throughout.
TEST_P(LoginCaption, DashStandsForTheDefault)
{
    const CaptionCase& c = GetParam();
    TLogDlg dlg(nullptr, c.title, c.asIs, c.caption, c.banner, QStringLiteral("-"), QString(), QString(), false, true);
    EXPECT_EQ(dlg.windowTitle(), c.expectedCaption);
    EXPECT_EQ(child<QLabel>(&dlg, "lLoginBanner")->text(), c.expectedBanner);
    EXPECT_EQ(child<QLabel>(&dlg, "lLoginInfo")->text(), u"Введите необходимые параметры авторизации.");
}

// With asIs the given caption stands alone, a dash meaning the default. Without it the caption is
// ignored: title "T" gives "T - Авторизация", and an empty title gives the default without the
// separator. The banner follows its own argument in either case.
INSTANTIATE_TEST_SUITE_P(
    Captions, LoginCaption,
    testing::Values(CaptionCase{"AsIsDefault", kTitle, true, "-", "Вход", "Авторизация", "Вход"},
                    CaptionCase{"AsIsGiven", kTitle, true, "Смена оператора", "-", "Смена оператора", "Авторизация"},
                    CaptionCase{"TitleAndDefault", "T", false, "ignored", "-", "T - Авторизация", "Авторизация"},
                    CaptionCase{"NoTitleKeepsDesign", QString(), false, "ignored", "-", "Авторизация", "Авторизация"}),
    [](const testing::TestParamInfo<CaptionCase>& i) { return i.param.name; });

// An identifier and a server as typed, and whether OK may accept the pair.
struct InputCase
{
    const char* name;
    QString id;
    QString server;
    bool ok;
};

class LoginValidation : public LoginDialog, public testing::WithParamInterface<InputCase>
{
};

TEST_P(LoginValidation, OkIsEnabledOnlyForANumberAndAnAddress)
{
    // Starts with an empty server, so OK has to be disabled before anything is typed.
    auto dlg = mainWindowLogin(QString());
    dlg->show();
    QPushButton* ok = child<QPushButton>(dlg.get(), "btOK");
    EXPECT_FALSE(ok->isEnabled());
    typeInto(child<QComboBox>(dlg.get(), "cbServer"), GetParam().server);
    typeInto(child<QLineEdit>(dlg.get(), "edID"), GetParam().id);
    EXPECT_EQ(ok->isEnabled(), GetParam().ok);

    // Neither the disabled button nor Enter confirms invalid input.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::keyClick(child<QLineEdit>(dlg.get(), "edID"), Qt::Key_Return);
    // Rejected is also the result of a dialog that was never finished, which is what the invalid
    // cases expect here.
    EXPECT_EQ(dlg->result(), GetParam().ok ? QDialog::Accepted : QDialog::Rejected);
}

// The identifier must be a 32-bit integer, with blanks allowed around it but not inside:
// -2147483648 passes, 2147483648 is one too large. A single value within the range, -2147483647,
// is refused as well. For the server, blanks alone or a lone star are refused even with blanks
// around the star, while "*:25000" passes.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LoginValidation,
    testing::Values(InputCase{"Plain", "25", "srv", true}, InputCase{"BlanksAroundId", "  25 ", "srv", true},
                    InputCase{"Negative", "-3", "srv", true}, InputCase{"LowestInteger", "-2147483648", "srv", true},
                    InputCase{"ConversionMarker", "-2147483647", "srv", false},
                    InputCase{"TooLarge", "2147483648", "srv", false}, InputCase{"Letters", "2a5", "srv", false},
                    InputCase{"InnerBlank", "2 5", "srv", false}, InputCase{"EmptyId", "", "srv", false},
                    InputCase{"StarServer", "25", "*", false}, InputCase{"BlankStarServer", "25", "  *  ", false},
                    InputCase{"BlankServer", "25", "   ", false}, InputCase{"EmptyServer", "25", "", false},
                    InputCase{"StarInsideServer", "25", "*:25000", true}),
    [](const testing::TestParamInfo<InputCase>& i) { return i.param.name; });

// Only the identifier is trimmed: " 25 " is read as "25". Blanks in the password and the server
// come back as typed.
TEST_F(LoginDialog, ResultsAreReadAfterAModalOk)
{
    auto dlg = mainWindowLogin(QStringLiteral("127.0.0.1:25000"));
    whenModal([](QWidget* modal) {
        typeInto(child<QLineEdit>(modal, "edID"), QStringLiteral(" 25 "));
        typeInto(child<QLineEdit>(modal, "edPassword"), QStringLiteral(" pa ss "));
        typeInto(child<QComboBox>(modal, "cbServer"), QStringLiteral(" 10.0.0.1:25000"));
        QTest::mouseClick(child<QPushButton>(modal, "btOK"), Qt::LeftButton);
    });
    ASSERT_EQ(dlg->exec(), QDialog::Accepted);
    // The dialog object outlives its modal run, so its fields can still be read after it has
    // closed.
    EXPECT_EQ(dlg->Identifier(), u"25");
    EXPECT_EQ(dlg->Password(), u" pa ss ");
    EXPECT_EQ(dlg->Server(), u" 10.0.0.1:25000");
}

TEST_F(LoginDialog, CancelEscapeAndCloseGiveCancel)
{
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* m) { QTest::mouseClick(child<QPushButton>(m, "btCancel"), Qt::LeftButton); },
        [](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); },
        [](QWidget* m) { m->close(); },
    };
    for (const auto& way : ways) {
        // A new dialog for each way, so that no result is left over from the one before.
        auto dlg = mainWindowLogin(QStringLiteral("srv"));
        // With a valid identifier and server OK would be possible, so the rejection comes from the
        // way of closing and not from bad input.
        child<QLineEdit>(dlg.get(), "edID")->setText(QStringLiteral("25"));
        whenModal(way);
        EXPECT_EQ(dlg->exec(), QDialog::Rejected);
    }
}

// The stored text is split at the comma for the drop-down list, but the edit field keeps it whole,
// and that is what Server() returns.
TEST_F(LoginDialog, StoredListBecomesItemsAndStaysTheEditText)
{
    auto dlg = mainWindowLogin(QStringLiteral("a,b"));
    QComboBox* server = child<QComboBox>(dlg.get(), "cbServer");
    ASSERT_EQ(server->count(), 2);
    EXPECT_EQ(server->itemText(0), u"a");
    EXPECT_EQ(server->itemText(1), u"b");
    EXPECT_EQ(dlg->Server(), u"a,b");
    EXPECT_EQ(server->maxVisibleItems(), 16);
}

// A stored list, the server typed, and the order of the entries expected after OK.
struct MruCase
{
    const char* name;
    QString list;
    QString typed;
    QStringList after;
};

class LoginMru : public LoginDialog, public testing::WithParamInterface<MruCase>
{
};

// The typed server is put first, and the first entry equal to it, if there is one, is removed; the
// rest keep their order.
TEST_P(LoginMru, OkMovesTheServerToTheTop)
{
    const MruCase& c = GetParam();
    // The edit text starts empty and only the list is given, so the server comes from typing
    // alone.
    TLogDlg dlg(nullptr, kTitle, false, "-", "-", "-", QString(), c.list, false, true);
    dlg.show();
    typeInto(child<QLineEdit>(&dlg, "edID"), QStringLiteral("7"));
    typeInto(child<QComboBox>(&dlg, "cbServer"), c.typed);
    QTest::mouseClick(child<QPushButton>(&dlg, "btOK"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    QComboBox* server = child<QComboBox>(&dlg, "cbServer");
    QStringList items;
    for (int i = 0; i < server->count(); ++i)
        items << server->itemText(i);
    EXPECT_EQ(items, c.after);
    EXPECT_EQ(server->currentIndex(), 0);
    EXPECT_EQ(dlg.Server(), c.typed);
    // Compared with the joined form of the expected entries, so one holding a blank, such as "my
    // srv", is written back in the list's own quoting.
    EXPECT_EQ(dlg.ServerListText(), commatext::join(c.after));
}

// With "b,a,b" and b typed, the first b is removed, leaving "a,b", and the new one goes in front:
// "b,a,b". The match ignores case but the typed spelling wins, so "a,B,c" becomes "b,a,c". The
// quoted "my srv" is one entry in spite of its blank.
INSTANTIATE_TEST_SUITE_P(Lists, LoginMru,
                         testing::Values(MruCase{"NewServer", "a,b", "c", {"c", "a", "b"}},
                                         MruCase{"KnownServerMovesUp", "a,b,c", "b", {"b", "a", "c"}},
                                         MruCase{"CaseDoesNotMatter", "a,B,c", "b", {"b", "a", "c"}},
                                         MruCase{"OnlyTheFirstCopyGoes", "b,a,b", "b", {"b", "a", "b"}},
                                         MruCase{"QuotedItem", "\"my srv\",x", "x", {"x", "my srv"}},
                                         MruCase{"EmptyList", "", "srv", {"srv"}}),
                         [](const testing::TestParamInfo<MruCase>& i) { return i.param.name; });

TEST_F(LoginDialog, OptionsButtonFoldsAndRestoresTheServerRow)
{
    auto dlg = mainWindowLogin(QStringLiteral("srv"));
    dlg->show();
    QPushButton* options = child<QPushButton>(dlg.get(), "btOptions");
    QPushButton* ok = child<QPushButton>(dlg.get(), "btOK");
    QComboBox* server = child<QComboBox>(dlg.get(), "cbServer");
    // Kept to prove below that unfolding brings the button back to exactly the same place.
    const QRect okBefore = ok->geometry();
    EXPECT_EQ(options->text(), u"<<");

    QTest::mouseClick(options, Qt::LeftButton);
    EXPECT_FALSE(dlg->ServerRowShown());
    EXPECT_EQ(options->text(), u">>");
    EXPECT_FALSE(server->isVisible());
    EXPECT_FALSE(child<QLabel>(dlg.get(), "lServer")->isVisible());
    // The dialog loses the height of the server field, and the buttons move up by the same amount
    // to close the gap.
    EXPECT_EQ(dlg->height(), 263 - server->height());
    EXPECT_EQ(ok->geometry(), okBefore.translated(0, -server->height()));

    QTest::mouseClick(options, Qt::LeftButton);
    EXPECT_TRUE(dlg->ServerRowShown());
    EXPECT_EQ(options->text(), u"<<");
    EXPECT_TRUE(server->isVisible());
    EXPECT_EQ(dlg->height(), 263);
    EXPECT_EQ(ok->geometry(), okBefore);
}

// A dialog built with the row hidden must look the same as one folded by the button.
TEST_F(LoginDialog, RegistrationRetryStartsFolded)
{
    auto dlg = mainWindowLogin(QStringLiteral("srv"), false);
    dlg->show();
    EXPECT_FALSE(dlg->ServerRowShown());
    EXPECT_EQ(child<QPushButton>(dlg.get(), "btOptions")->text(), u">>");
    // 21 is the height of the server field: 263 - 21 = 242.
    EXPECT_EQ(dlg->height(), 263 - 21);
    // Folded, the address still counts for the validation.
    typeInto(child<QLineEdit>(dlg.get(), "edID"), QStringLiteral("25"));
    EXPECT_TRUE(child<QPushButton>(dlg.get(), "btOK")->isEnabled());
}

// Fixing the server folds the row and also takes away the button that could unfold it; OK and
// Cancel move right into the room it leaves.
TEST_F(LoginDialog, FixedServerHidesTheRowAndTheOptionsButton)
{
    auto dlg = mainWindowLogin(QStringLiteral("srv"));
    dlg->show();
    QPushButton* ok = child<QPushButton>(dlg.get(), "btOK");
    QPushButton* cancel = child<QPushButton>(dlg.get(), "btCancel");
    QPushButton* options = child<QPushButton>(dlg.get(), "btOptions");
    // The starting positions are saved because the shift is relative and must be undone exactly on
    // release.
    const int okX = ok->x();
    const int cancelX = cancel->x();

    dlg->SetServerFixed(true);
    EXPECT_TRUE(dlg->ServerFixed());
    EXPECT_FALSE(dlg->ServerRowShown());
    EXPECT_FALSE(options->isVisible());
    EXPECT_FALSE(child<QComboBox>(dlg.get(), "cbServer")->isVisible());
    // The shift is the width of the hidden button plus a gap of 4 pixels.
    EXPECT_EQ(ok->x(), okX + options->width() + 4);
    EXPECT_EQ(cancel->x(), cancelX + options->width() + 4);

    dlg->SetServerFixed(true); // unchanged: nothing moves again
    EXPECT_EQ(ok->x(), okX + options->width() + 4);

    dlg->SetServerFixed(false);
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(ok->x(), okX);
    EXPECT_EQ(cancel->x(), cancelX);
    EXPECT_FALSE(dlg->ServerRowShown()); // folding is not undone by releasing the server
}

// The file has two kinds of entries: numbered messages, which replace the default texts, and a
// section named after the dialog's object name, which sets captions by control name.
TEST_F(LoginDialog, LanguageFileTranslatesTheDesignAndTheDefaults)
{
    QTemporaryDir dir;
    const QString lng = dir.filePath(QStringLiteral("zol.lng"));
    QFile file(lng);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Messages]\n0067=Sign in\n0068=Enter your details.\n"
               "[LogDlg]\nlID.Caption=Operator identifier\nbtCancel.Caption=Quit\n");
    file.close();
    // Set before the dialog is built, so that construction already finds the translations.
    SetLanguageFile(lng);

    auto dlg = mainWindowLogin(QStringLiteral("srv"));
    QLabel* id = child<QLabel>(dlg.get(), "lID");
    EXPECT_EQ(id->text(), u"Operator identifier");
    // The label must be wide enough for the translated text, or a longer translation would be cut
    // off.
    EXPECT_GE(id->width(), id->sizeHint().width());
    EXPECT_EQ(child<QPushButton>(dlg.get(), "btCancel")->text(), u"Quit");
    // The title comes from the caller and stays as given; only the default part after the dash is
    // translated.
    EXPECT_EQ(dlg->windowTitle(), kTitle + QStringLiteral(" - Sign in"));
    EXPECT_EQ(child<QLabel>(dlg.get(), "lLoginBanner")->text(), u"Sign in");

    // Without this reset, later tests in the same process would meet the English texts instead of
    // the built-in ones.
    SetLanguageFile(QString());
    InitMessageTable();
}

TEST_F(LoginDialog, FemaleIconSwapsThePictures)
{
    auto dlg = mainWindowLogin(QStringLiteral("srv"));
    // Shown first, since visibility can be told only in a window that is itself visible.
    dlg->show();
    dlg->SetFemaleIcon(true);
    EXPECT_TRUE(child<QLabel>(dlg.get(), "imIcon_Female")->isVisible());
    EXPECT_FALSE(child<QLabel>(dlg.get(), "imIcon_Male")->isVisible());
}

} // namespace

int main(int argc, char** argv)
{
    // Only a default: a platform set from outside is kept. It has to come before the application
    // object, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Loads the message texts before any test runs, since the dialogs take their default captions
    // and prompts from them.
    InitMessageTable();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
