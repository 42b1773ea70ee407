#include "Cp1251.h"
#include "IniText.h"
#include "uTranslatorStrings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(MessageTable, HoldsTheBuiltInTexts)
{
    InitMessageTable();
    const std::pair<int, const char*> samples[] = {
        {1, "Ожидание соединения с сервером"},
        {6, "Cервис уже работает в системе!"},
        {18, "Найден сервер версии \"%s\"\r\nДля работы требуется \"%s\""},
        {22, "Завершить работу программы?"},
        {51, "ОШИБКА !!"},
        {58, "&Справка"},
        {94, "Неизвестная ошибка тарификации! Индекс базы %d. Код: %d(0x%x)"},
        {100, "ЗИРК"},
        {101, "ЗИРК ДВЭ ТАЛВ"},
        {102, "АРМ Контроля уже загружен!"},
        {107, "Проблемы с регистрацией службы.\n\rВозможно сервер более поздней версии.\n\rПроверить?"},
        {117, "Бланки"},
        {118, "РМТ %1: нет связи с экраном"},
        {119, "РМТ %1: подключение к экрану…"},
        {120, "РМТ %1: связь с экраном потеряна, выберите «Контроль» снова"},
        {121, "РМТ %1: на связи, изображения ещё нет"},
        {122, "РМТ %1: нет изображения %2 с"},
        {123, "РМТ %1: %2 кадр/с, последний %3 с назад"},
        {124, "Сопровождение: клавиши передаются на РМТ %1"},
        {130, "Обзор"},
        {137, "Контроль"},
        {141, "Записи оператора"},
        {260, "Отчёты"},
        {299, "Номер абонента"},
        {180, "Прочие (групп: %1)"},
        {181, "Нет в списке"},
        {380, "Долгий разговор"},
        {385, "Нет связи с сервером"},
        {386, "Сигналы"},
        {300, "Оценки"},
        {324, "%1–%2"},
        {330, "Нет связи с экраном РМТ"},
        {353, "Прочие"},
        {358, "Табло"},
        {400, "Пробел — играть и пауза"},
        {403, "[ и ] — начало и конец повтора, \\ — снять повтор"},
    };
    for (const auto& [n, text] : samples)
        EXPECT_EQ(Message(n), QString::fromUtf8(text)) << n;
    // Message 6 starts with a Latin C, as it always has.
    EXPECT_EQ(Message(6).at(0), QChar(u'C'));

    int filled = 0;
    for (int n = 1; n <= kMessageCount; ++n) {
        // the archive window's progress and notices, its player and the system's error texts
        const bool archive = (n >= 160 && n <= 164) || (n >= 200 && n <= 218);
        const bool control = n >= 118 && n <= 124; // the control window's state line and caption
        const bool board = (n >= 130 && n <= 159) || (n >= 180 && n <= 181); // the floor board's texts
        const bool reports = n >= 260 && n <= 299;                           // the reports window's texts
        const bool errors = n >= 165 && n <= 179;                            // the system's errors
        const bool review = n >= 300 && n <= 324;  // reviewing calls: the scores report, form errors
        const bool history = n >= 235 && n <= 240; // the floor history's faults and link
        // screen recording's notes and the tile's mark
        // the archive's screen pane and the parameters dialog's group
        const bool screens = (n >= 330 && n <= 332) || (n >= 435 && n <= 444) || (n >= 450 && n <= 460);
        const bool alerts = n >= 380 && n <= 395;      // the alerts' rules, strip and dialog
        const bool boardView = n >= 350 && n <= 367;   // the board's order and the wallboard
        const bool listening = n >= 400 && n <= 416;   // the archive's listening keys, number boxes, analysis
        const bool scores = n >= 461 && n <= 479;      // the reports' scores tab and the evaluation sheet
        const bool reviewPanel = n >= 417 && n <= 434; // the archive's notes, tags and evaluation
        const bool empty = (n >= 95 && n <= 99) ||
                           (n >= 118 && !archive && !control && !board && !reports && !errors && !review && !history &&
                            !screens && !alerts && !boardView && !listening && !scores && !reviewPanel);
        EXPECT_EQ(Message(n).isEmpty(), empty) << n;
        filled += !empty;
    }
    EXPECT_EQ(filled, 373);
    EXPECT_TRUE(Message(0).isEmpty());
    EXPECT_TRUE(Message(kMessageCount + 1).isEmpty());
    SetMessage(kMessageCount + 1, QStringLiteral("x"));
    EXPECT_TRUE(Message(kMessageCount + 1).isEmpty());
}

struct DecodeCase
{
    const char* value;
    const char* text;
};

class DecodeLngValueTest : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeLngValueTest, Decodes)
{
    EXPECT_EQ(DecodeLngValue(QString::fromUtf8(GetParam().value)), QString::fromUtf8(GetParam().text))
        << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Values, DecodeLngValueTest,
                         testing::Values(DecodeCase{"plain", "plain"}, DecodeCase{"\"  padded  \"", "  padded  "},
                                         DecodeCase{"\"", ""}, DecodeCase{"\"\"", ""}, DecodeCase{"\"a\"b\"", "a\"b"},
                                         DecodeCase{"\"open", "\"open"}, DecodeCase{"close\"", "close\""},
                                         DecodeCase{"one\\ntwo", "one\r\ntwo"}, DecodeCase{"\"q\\nq\"", "q\r\nq"},
                                         DecodeCase{"a\\tb", "a\tb"}, DecodeCase{"a\\Nb\\T", "a\\Nb\\T"},
                                         DecodeCase{"", ""}));

TEST(IniText, ReadsTheLanguageFileLayout)
{
    const IniText ini = IniText::parse(u"orphan=before any section\r\n"
                                       u"  [ Messages ]  \r\n"
                                       u"; a comment=not a key\r\n"
                                       u"\r\n"
                                       u"  0022 =  new text  \r\n"
                                       u"no equals sign\r\n"
                                       u"0022=second occurrence\r\n"
                                       u"0023=a=b\n"
                                       u"[messages]\n"
                                       u"0024=repeated section\n"
                                       u"[Other]\r"
                                       u"Key=\"quoted\"\r");
    EXPECT_EQ(ini.value(u"MESSAGES", u"0022"), QStringLiteral("new text"));
    EXPECT_EQ(ini.value(u"Messages", u"0023"), QStringLiteral("a=b"));
    EXPECT_FALSE(ini.value(u"Messages", u"0024"));
    EXPECT_FALSE(ini.value(u"Messages", u"orphan"));
    EXPECT_FALSE(ini.value(u"Messages", u"; a comment"));
    EXPECT_EQ(ini.value(u"other", u"KEY"), QStringLiteral("\"quoted\""));
    EXPECT_EQ(ini.section(u"Messages").size(), 2);
    EXPECT_FALSE(ini.hasSection(u"Missing"));
    EXPECT_TRUE(ini.section(u"Missing").isEmpty());
}

TEST(IniText, DecodesUtf8OrWindows1251)
{
    const QString text = QStringLiteral("Завершить?");
    EXPECT_EQ(IniText::decodeFile(text.toUtf8()), text);
    EXPECT_EQ(IniText::decodeFile("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(IniText::decodeFile(cp1251::encode(text)), text);
    EXPECT_EQ(IniText::decodeFile(QByteArray("plain ascii")), QStringLiteral("plain ascii"));
}

class LanguageFileTest : public testing::Test
{
protected:
    void SetUp() override { InitMessageTable(); }
    void TearDown() override
    {
        CloseLanguageFile();
        InitMessageTable();
    }

    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("zol.lng"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    void expectOthersBuiltIn(std::initializer_list<int> changed)
    {
        for (int n = 1; n <= kMessageCount; ++n)
            if (std::find(changed.begin(), changed.end(), n) == changed.end()) {
                EXPECT_EQ(Message(n), BuiltInMessage(n)) << n;
            }
    }

    QTemporaryDir m_dir;
};

TEST_F(LanguageFileTest, MissingFileKeepsTheBuiltInTexts)
{
    SetLanguageFile(m_dir.filePath(QStringLiteral("absent.lng")));
    EXPECT_FALSE(IsLanguageFileOpen());
    expectOthersBuiltIn({});
}

TEST_F(LanguageFileTest, ReplacesOnlyTheMessagesItNames)
{
    // One number beyond the table, whatever its size.
    const QByteArray beyond = QByteArray::number(kMessageCount + 1).rightJustified(4, '0');
    SetLanguageFile(write("[Messages]\r\n0022=Quit now?\r\n0000=zero\r\n" + beyond + "=beyond\r\n"));
    EXPECT_TRUE(IsLanguageFileOpen());
    EXPECT_EQ(Message(22), QStringLiteral("Quit now?"));
    expectOthersBuiltIn({22});
}

TEST_F(LanguageFileTest, DecodesValuesAndFillsEmptyEntries)
{
    SetLanguageFile(write("[Messages]\n"
                          "0101=\"  Console  \"\n"
                          "0102=first\\nsecond\n"
                          "0130=only from the file\n"
                          "0100=\n"));
    EXPECT_EQ(Message(101), QStringLiteral("  Console  "));
    EXPECT_EQ(Message(102), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(Message(130), QStringLiteral("only from the file"));
    EXPECT_TRUE(Message(100).isEmpty());
    TakeProgramNames();
    EXPECT_EQ(ProgramTitle(), QStringLiteral("  Console  "));
    EXPECT_TRUE(ProgramShortName().isEmpty());
}

TEST_F(LanguageFileTest, ReadsFilesMadeForTheOriginalPlatform)
{
    SetLanguageFile(write(cp1251::encode(QStringLiteral("[Messages]\r\n0051=ОШИБКА!\r\n"))));
    EXPECT_EQ(Message(51), QStringLiteral("ОШИБКА!"));
}

TEST_F(LanguageFileTest, ReopeningAppliesTheFileAgainWithoutDecodingTwice)
{
    SetLanguageFile(write("[Messages]\n0022=\"\"\"quoted\"\"\"\n"));
    EXPECT_EQ(Message(22), QStringLiteral("\"\"quoted\"\""));
    CloseLanguageFile();
    EXPECT_FALSE(IsLanguageFileOpen());
    OpenLanguageFile();
    EXPECT_EQ(Message(22), QStringLiteral("\"\"quoted\"\""));

    // A file changed while the program runs counts from the next opening on.
    write("[Messages]\n0023=changed\n");
    OpenLanguageFile();
    EXPECT_EQ(Message(23), QStringLiteral("changed"));
    EXPECT_EQ(Message(22), QStringLiteral("\"\"quoted\"\""));
}

} // namespace
