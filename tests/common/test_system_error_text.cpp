#include "SystemErrorText.h"
#include "uTranslatorStrings.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class SystemErrorTextTest : public testing::Test
{
protected:
    void SetUp() override { InitMessageTable(); }
    void TearDown() override { InitMessageTable(); }
};

// The Russian text first, the system's own after it: in the C locale that is English.
TEST_F(SystemErrorTextTest, CommonErrorsAreRussianWithTheSystemsTextAfter)
{
    const struct
    {
        int error;
        const char16_t* russian;
    } errors[] = {
        {ENOENT, u"Нет такого файла или папки"},
        {EACCES, u"Нет доступа"},
        {EPERM, u"Действие не разрешено"},
        {EEXIST, u"Файл уже существует"},
        {ENOTDIR, u"Это не папка"},
        {EISDIR, u"Это папка"},
        {ENOSPC, u"Нет места на диске"},
        {EDQUOT, u"Превышена дисковая квота"},
        {EROFS, u"Файловая система только для чтения"},
        {EBUSY, u"Файл или устройство занято"},
        {ENOTEMPTY, u"Папка не пуста"},
        {EIO, u"Ошибка ввода-вывода"},
        {EMFILE, u"Открыто слишком много файлов"},
        {ENFILE, u"Открыто слишком много файлов"},
        {ENAMETOOLONG, u"Слишком длинное имя файла"},
        {EXDEV, u"Системная ошибка 18"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(RussianSystemErrorText(e.error), QString::fromUtf16(e.russian) + QStringLiteral(" (") +
                                                       QString::fromLocal8Bit(std::strerror(e.error)) + u')')
            << e.error;
    EXPECT_EQ(RussianSystemErrorText(EACCES), QStringLiteral("Нет доступа (Permission denied)"));
    EXPECT_TRUE(RussianSystemErrorText(0).isEmpty());
}

TEST_F(SystemErrorTextTest, ALanguageFileReplacesTheTexts)
{
    SetMessage(166, QStringLiteral("Access denied"));
    SetMessage(179, QStringLiteral("Error %1"));
    EXPECT_EQ(RussianSystemErrorText(EACCES), QStringLiteral("Access denied (Permission denied)"));
    EXPECT_TRUE(RussianSystemErrorText(EXDEV).startsWith(QStringLiteral("Error 18 (")));
}

} // namespace
