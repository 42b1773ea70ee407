#include "Cp1251.h"
#include "Utilities.h"
#include "uTranslatorStrings.h"
#include "uTranslatorWorks.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window with one control of each kind the window designs use.
struct TestWindow
{
    QWidget form;
    QLabel* lbName = new QLabel(QStringLiteral("design label"), &form);
    QPushButton* btOk = new QPushButton(QStringLiteral("design button"), &form);
    QLineEdit* edID = new QLineEdit(&form);
    QComboBox* cbMode = new QComboBox(&form);
    QListWidget* lbItems = new QListWidget(&form);
    QPlainTextEdit* mLog = new QPlainTextEdit(&form);
    QTreeWidget* lvList = new QTreeWidget(&form);
    QStatusBar* StatusLine = new QStatusBar(&form);
    QList<QLabel*> panels;
    QTabBar* tsPages = new QTabBar(&form);
    QGroupBox* rgKind = new QGroupBox(QStringLiteral("design group"), &form);
    QRadioButton* rb0 = new QRadioButton(QStringLiteral("r0"), rgKind);
    QRadioButton* rb1 = new QRadioButton(QStringLiteral("r1"), rgKind);

    TestWindow()
    {
        form.setObjectName(QStringLiteral("TestForm"));
        form.setWindowTitle(QStringLiteral("design caption"));
        for (QObject* o : std::initializer_list<QObject*>{lbName, btOk, edID, cbMode, lbItems, mLog, lvList, StatusLine,
                                                          tsPages, rgKind})
            o->setObjectName(QString::fromLatin1(o == lbName       ? "lbName"
                                                 : o == btOk       ? "btOk"
                                                 : o == edID       ? "edID"
                                                 : o == cbMode     ? "cbMode"
                                                 : o == lbItems    ? "lbItems"
                                                 : o == mLog       ? "mLog"
                                                 : o == lvList     ? "lvList"
                                                 : o == StatusLine ? "StatusLine"
                                                 : o == tsPages    ? "tsPages"
                                                                   : "rgKind"));
        cbMode->addItems({"a", "b", "c"});
        cbMode->setCurrentIndex(1);
        lbItems->addItems({"one", "two"});
        mLog->setPlainText(QStringLiteral("l0\nl1"));
        lvList->setColumnCount(2);
        lvList->setHeaderLabels({"c0", "c1"});
        for (int i = 0; i < 5; ++i) {
            panels << new QLabel(QStringLiteral("p%1").arg(i));
            StatusLine->addWidget(panels.last());
        }
        tsPages->addTab(QStringLiteral("t0"));
        tsPages->addTab(QStringLiteral("t1"));
    }
};

class TranslateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitMessageTable();
        SetLanguageFile(QString());
    }
    void TearDown() override
    {
        CloseLanguageFile();
        SetLanguageFile(QString());
        InitMessageTable();
    }

    void useLanguageFile(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("zol.lng"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        SetLanguageFile(path);
        CloseLanguageFile(); // as after start-up: the next window opens it again
    }

    QTemporaryDir m_dir;
};

TEST_F(TranslateTest, WithoutALanguageFileTheDesignStays)
{
    TestWindow w;
    TranslateForm(&w.form);
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("design caption"));
    EXPECT_EQ(w.lbName->text(), QStringLiteral("design label"));
}

TEST_F(TranslateTest, AppliesTheWindowsSection)
{
    useLanguageFile("[Messages]\n"
                    "0022=from the file\n"
                    "[testform]\n"
                    "Caption=\"  New caption  \"\n"
                    "LBNAME.Caption=two\\nlines\n"
                    "btOk.Caption=Press\n"
                    "btOk.Hint=A hint\n"
                    "edID.Text=operator7\n"
                    "cbMode.Items=A,B,C,D\n"
                    "lbItems.Items=\"\"first item\",second\"\n"
                    "mLog.Lines=L0,L1,L2\n"
                    "lvList.LVCOLUMNS=\"Время записи\",Оператор,extra\n"
                    "StatusLine.SBPANELS=s0,s1,s2,s3,s4,s5\n"
                    "tsPages.Tabs=T0\n"
                    "rgKind.Items=R0,R1,R2\n"
                    "rgKind.Caption=Kind\n"
                    "[OtherForm]\n"
                    "lbName.Caption=not this window\n");
    TestWindow w;
    TranslateForm(&w.form);

    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("  New caption  "));
    EXPECT_EQ(w.lbName->text(), QStringLiteral("two\r\nlines"));
    EXPECT_EQ(w.btOk->text(), QStringLiteral("Press"));
    EXPECT_EQ(w.btOk->toolTip(), QStringLiteral("A hint"));
    EXPECT_EQ(w.edID->text(), QStringLiteral("operator7"));
    EXPECT_EQ(w.cbMode->count(), 3);
    EXPECT_EQ(w.cbMode->itemText(2), QStringLiteral("C"));
    EXPECT_EQ(w.cbMode->currentIndex(), 1);
    EXPECT_EQ(w.lbItems->item(0)->text(), QStringLiteral("first item"));
    EXPECT_EQ(w.lbItems->item(1)->text(), QStringLiteral("second"));
    EXPECT_EQ(w.mLog->toPlainText(), QStringLiteral("L0\nL1"));
    EXPECT_EQ(w.lvList->headerItem()->text(0), QStringLiteral("Время записи"));
    EXPECT_EQ(w.lvList->headerItem()->text(1), QStringLiteral("Оператор"));
    EXPECT_EQ(w.lvList->columnCount(), 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.panels[i]->text(), QStringLiteral("s%1").arg(i));
    EXPECT_EQ(w.tsPages->tabText(0), QStringLiteral("T0"));
    EXPECT_EQ(w.tsPages->tabText(1), QStringLiteral("t1"));
    EXPECT_EQ(w.rb0->text(), QStringLiteral("R0"));
    EXPECT_EQ(w.rb1->text(), QStringLiteral("R1"));
    EXPECT_EQ(w.rgKind->title(), QStringLiteral("Kind"));

    // Opening the file again re-applied [Messages]; afterwards it is closed.
    EXPECT_EQ(Message(22), QStringLiteral("from the file"));
    EXPECT_FALSE(IsLanguageFileOpen());
}

TEST_F(TranslateTest, SkipsWhatDoesNotFit)
{
    useLanguageFile("[TestForm]\n"
                    "missing.Caption=ignored\n"
                    "lbName.Items=a,b\n" // a label has no list
                    "lbName.NoSuchProperty=x\n"
                    "lvList.Caption=not for a list view\n"
                    "StatusLine.Caption=not for a status bar\n"
                    "StatusLine.sbpanels=capitals only\n"
                    "cbMode.Lines=a combo has items, not lines\n"
                    "lbName.enabled=false\n"      // not a text property
                    "btOk.objectName=renamed\n"); // a text property by its Qt name
    TestWindow w;
    TranslateForm(&w.form);
    EXPECT_EQ(w.lbName->text(), QStringLiteral("design label"));
    EXPECT_TRUE(w.lbName->isEnabled());
    EXPECT_EQ(w.lvList->windowTitle(), QString());
    EXPECT_EQ(w.panels[0]->text(), QStringLiteral("p0"));
    EXPECT_EQ(w.cbMode->itemText(0), QStringLiteral("a"));
    EXPECT_EQ(w.btOk->objectName(), QStringLiteral("renamed"));
}

TEST_F(TranslateTest, AGivenSectionAndAWindowWithoutNameOrFile)
{
    useLanguageFile(cp1251::encode(QStringLiteral("[LogDlg]\r\nCaption=Авторизация!\r\n")));
    TestWindow w;
    TranslateForm(&w.form, QStringLiteral("LogDlg"));
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Авторизация!"));

    QWidget unnamed;
    unnamed.setWindowTitle(QStringLiteral("kept"));
    TranslateForm(&unnamed);
    EXPECT_EQ(unnamed.windowTitle(), QStringLiteral("kept"));
    TranslateForm(nullptr);
    TranslateProperty(nullptr, QStringLiteral("Caption"), QStringLiteral("x"));
}

} // namespace
