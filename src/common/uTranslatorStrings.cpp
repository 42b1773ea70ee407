#include "uTranslatorStrings.h"

#include <array>
#include <mutex>

namespace {

struct BuiltIn
{
    int number;
    const char16_t* text;
};

// Stored as UTF-8 in the source; messages 95-99, 125-129 and 165-259 have no built-in text.
constexpr BuiltIn kBuiltIn[] = {
    {1, u"Ожидание соединения с сервером"},
    {2, u"Соединение установлено"},
    {3, u"Ожидание регистрации"},
    {4, u"Зарегистрирован"},
    {5, u"Незарегистрированное рабочее место!"},
    {6, u"Cервис уже работает в системе!"},
    {7, u"Пароль неверен!"},
    {8, u"Неизвестный оператор!"},
    {9, u"Не достаточно прав для входа в программу!"},
    {10, u"Попытка регистрации неизвестной службы!"},
    {11, u"Превышен лимит подключений данной службы к серверу!"},
    {12, u"Неверные параметры регистрации!"},
    {13, u"Сервер не готов регистрировать клиента!"},
    {14, u"На сервере запрещено обслуживание клиентов"},
    {15, u"Для оператора исчерпан лимит подключений!"},
    {16, u"Неизвестный код ошибки регистрации №"},
    {17, u"Для начала работы на ЗИРК, пожалуйста введите необходимые параметры авторизации."},
    {18, u"Найден сервер версии \"%s\"\r\nДля работы требуется \"%s\""},
    {19, u"%s (Сервер %s [%s])"},
    {20, u"Микрофон"},
    {21, u"Телефон"},
    {22, u"Завершить работу программы?"},
    {23, u"Потеряна связь с БЛК!"},
    {24, u"ЗИРК этой версии не поддерживается сервером ДВЭ!"},
    {25, u"Обнаружено несоответствие версий!"},
    {26, u"Гарн:"},
    {27, u"НЕТ"},
    {28, u"БЛОКИРОВАНА"},
    {29, u"ОТКЛ."},
    {30, u"Мест:"},
    {31, u"Опер:"},
    {32, u"Отключить"},
    {33, u"В системе нет активных РМТ"},
    {34, u"!ОЖИДАНИЕ РМТ!"},
    {35, u"Остановить запись всех РМТ"},
    {36, u"В системе нет активных РМТ"},
    {37, u"Версия программы: "},
    {38, u"Связь"},
    {39, u"Контроль РМТ"},
    {40, u"Контроль"},
    {41, u"Параметры ЗИРК"},
    {42, u"Резервный сервер"},
    {43, u"Некорректная дата"},
    {44, u"Оператор"},
    {45, u"Время записи"},
    {46, u"Размер файла, Кб"},
    {47, u"Удалить выбранные звуковые файлы?"},
    {48, u"Предупреждение"},
    {49, u"Ошибка удаления файла"},
    {50, u"ВНИМАНИЕ !"},
    {51, u"ОШИБКА !!"},
    {52, u"Информация"},
    {53, u"Подтвердите .."},
    {54, u"Да"},
    {55, u"Нет"},
    {56, u"OK"},
    {57, u"Отмена"},
    {58, u"&Справка"},
    {59, u"Справка не доступна"},
    {60, u"Помощь"},
    {61, u"Прервать"},
    {62, u"Повтор"},
    {63, u"Пропустить"},
    {64, u"Все"},
    {65, u"Нет для всех"},
    {66, u"Да для всех"},
    {67, u"Авторизация"},
    {68, u"Введите необходимые параметры авторизации."},
    {69, u"Ответить"},
    {70, u"Вызвать"},
    {71, u"РМТ"},
    {72, u"Оператор"},
    {73, u"Громкость"},
    {74, u"Системная ошибка"},
    {75, u"Неизвестная функция"},
    {76, u"Функция не реализована"},
    {77, u"Неверные параметры функции"},
    {78, u"Подсистема тарификации не инициализирована"},
    {79, u"Истек тайм-аут ожидания завершения операции"},
    {80, u"Нет данных"},
    {81, u"Неудалось открыть ключ настроек VKemDLL"},
    {82, u"Ошибка при чтении ключа настроек VKemDLL"},
    {83, u"Неизвестная ошибка. Error: %d(0x%x)"},
    {84, u"Подсистема тарификации уже инициализирована"},
    {85, u"Неудалось открыть ключ настроек драйвера"},
    {86, u"Ошибка при чтении ключа настроек драйвера"},
    {87, u"Неудалось загрузить KemDLL"},
    {88, u"Неверный формат KemDLL"},
    {89, u"Неудалось загрузить драйвер"},
    {90, u"Неверный формат драйвера"},
    {91, u"Ошибка при обращении к очереди драйвера"},
    {92, u"Ошибка при обращении к очереди KemDLL"},
    {93, u"Неизвестная ошибка VkemDLL. Error: %d(0x%x)"},
    {94, u"Неизвестная ошибка тарификации! Индекс базы %d. Код: %d(0x%x)"},
    {100, u"ЗИРК"},
    {101, u"ЗИРК ДВЭ ТАЛВ"},
    {102, u"АРМ Контроля уже загружен!"},
    {103, u"Изображение через TCP (порт 25001)"},
    {104, u"Отмена"},
    {105, u"Данное РМТ уже контролируется другим оператором (№%d)!"},
    {106, u"Отсутствует гарнитура!"},
    {107, u"Проблемы с регистрацией службы.\n\rВозможно сервер более поздней версии.\n\rПроверить?"},
    {108, u"Ресурсы аппаратного сервера недоступны!!!"},
    {109, u"Для службы не определен гарнитурный комплект!!!"},
    {110, u"Гарнитурный комплект не доступен для службы!!!"},
    {111, u"Версия %s: %s\r\nВерсия сервера: %s"},
    {112, u"Версия %s: %s"},
    {113, u"Контроль"},
    {114, u"Сопровождение"},
    {115, u"АОН"},
    {116, u"Номер дозвона"},
    {117, u"Бланки"},
    // The control window's state line and its accompany caption.
    {118, u"РМТ %1: нет связи с экраном"},
    {119, u"РМТ %1: подключение к экрану…"},
    {120, u"РМТ %1: связь с экраном потеряна, выберите «Контроль» снова"},
    {121, u"РМТ %1: на связи, изображения ещё нет"},
    {122, u"РМТ %1: нет изображения %2 с"},
    {123, u"РМТ %1: %2 кадр/с, последний %3 с назад"},
    {124, u"Сопровождение: клавиши передаются на РМТ %1"},
    {130, u"Обзор"},
    {131, u"Операторов: %1"},
    {132, u"На линии: %1"},
    {133, u"Записываются: %1"},
    {134, u"Вызывают меня: %1"},
    {135, u"На контроле: %1"},
    {136, u"нет"},
    {137, u"Контроль"},
    {138, u"Сопровождение"},
    {139, u"Вызвать"},
    {140, u"Записывать"},
    {141, u"Записи оператора"},
    {142, u"Запись"},
    {143, u"Ждёт записи"},
    {144, u"Вызывает меня"},
    {145, u"Говорит со мной"},
    {146, u"Говорит с %1"},
    {147, u"Свободен"},
    {148, u"Оператор"},
    {149, u"Мой"},
    {150, u"Контролёр"},
    {151, u"Заблокирован"},
    {152, u"Узел %1: %2 %3"},
    {153, u"Владелец: %1"},
    {154, u"Занят: %1"},
    {155, u"Состояние: %1"},
    {156, u"Номер: %1"},
    {157, u"Нет изображения"},
    {158, u"Коммутатор (узлов: %1)"},
    {159, u"Не настроен"},
    {160, u"Поиск записей"},
    {161, u"Удаление записей"},
    {162, u"Сохранение копий"},
    {163, u"Ошибка копирования: "},
    {164, u"Время с %1 по %2: конец раньше начала, ни одна запись не подходит. Ночь ищется двумя поисками: с %1 по 23:59 и с 00:00 по %2."},
    // The reports window.
    {260, u"Отчёты"},
    {261, u"Операторы"},
    {262, u"По часам"},
    {263, u"День оператора"},
    {264, u"Действия супервизоров"},
    {265, u"День"},
    {266, u"Смена"},
    {267, u"Дни"},
    {268, u"Весь зал"},
    {269, u"Обновить"},
    {270, u"Сохранить показанное в файл %1"},
    {271, u"История не ведётся: отчётам не из чего строиться. Отчёты появятся, когда программа начнёт вести историю зала."},
    {272, u"История недоступна: %1"},
    {273, u"Идёт запрос…"},
    {274, u"Файл «%1» уже есть. Заменить его?"},
    {275, u"Не удалось сохранить «%1»: %2"},
    {276, u"Сохранено: %1"},
    {277, u"Выберите оператора"},
    {278, u"За выбранный период данных нет"},
    {279, u"Итого"},
    {280, u"Имя"},
    {281, u"Звонки"},
    {282, u"Время разговоров"},
    {283, u"Средний звонок"},
    {284, u"Самый долгий"},
    {285, u"На месте"},
    {286, u"Простой"},
    {287, u"Занятость"},
    {288, u"Запись"},
    {289, u"Час"},
    {290, u"Время"},
    {291, u"Супервизор"},
    {292, u"Действие"},
    {293, u"Разговоры, мин"},
    {294, u"Подробности"},
    {295, u"Все"},
    {296, u"Длительность"},
    {297, u"Узел"},
    {298, u"Тип"},
    {299, u"Номер абонента"},
    // Screen recording: the note a player shows while a screen link was down, the full disk, the
    // workstations beyond the recording links.
    {330, u"Нет связи с экраном РМТ"},
    {331, u"Запись экранов остановлена: нет места на диске (%1)"},
    {332, u"Экран РМТ %1 не записывается: занято ссылок записи экранов — %2"},
};

std::mutex g_tableLock;
std::array<QString, kMessageCount + 1> g_table;
QString g_shortName;
QString g_title;

QString g_languagePath;
std::optional<IniText> g_languageText;

} // namespace

QString BuiltInMessage(int n)
{
    for (const BuiltIn& b : kBuiltIn)
        if (b.number == n)
            return QString::fromUtf16(b.text);
    return QString();
}

void InitMessageTable()
{
    std::array<QString, kMessageCount + 1> table;
    for (const BuiltIn& b : kBuiltIn)
        table[b.number] = QString::fromUtf16(b.text);
    std::lock_guard lock(g_tableLock);
    g_table = std::move(table);
}

QString Message(int n)
{
    if (n < 1 || n > kMessageCount)
        return QString();
    std::lock_guard lock(g_tableLock);
    return g_table[n];
}

void SetMessage(int n, const QString& text)
{
    if (n < 1 || n > kMessageCount)
        return;
    std::lock_guard lock(g_tableLock);
    g_table[n] = text;
}

QString ProgramShortName()
{
    std::lock_guard lock(g_tableLock);
    return g_shortName;
}

QString ProgramTitle()
{
    std::lock_guard lock(g_tableLock);
    return g_title;
}

void TakeProgramNames()
{
    SetProgramShortName(Message(100));
    SetProgramTitle(Message(101));
}

void SetProgramTitle(const QString& title)
{
    std::lock_guard lock(g_tableLock);
    g_title = title;
}

void SetProgramShortName(const QString& name)
{
    std::lock_guard lock(g_tableLock);
    g_shortName = name;
}

void SetLanguageFile(const QString& path)
{
    g_languagePath = path;
    OpenLanguageFile();
}

QString LanguageFilePath()
{
    return g_languagePath;
}

void OpenLanguageFile()
{
    g_languageText.reset();
    if (g_languagePath.isEmpty())
        return;
    g_languageText = IniText::load(g_languagePath);
    if (g_languageText)
        ApplyMessages();
}

bool IsLanguageFileOpen()
{
    return g_languageText.has_value();
}

const std::optional<IniText>& LanguageText()
{
    return g_languageText;
}

void ApplyMessages()
{
    if (g_languageText)
        ApplyMessagesFrom(*g_languageText);
}

void ApplyMessagesFrom(const IniText& language)
{
    // Only the keys present are decoded: decoding a text kept from before would strip its
    // quotes or expand its backslashes a second time.
    for (int n = 1; n <= kMessageCount; ++n) {
        const QString key = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (const std::optional<QString> value = language.value(u"Messages", key))
            SetMessage(n, DecodeLngValue(*value));
    }
}

void CloseLanguageFile()
{
    g_languageText.reset();
}

QString DecodeLngValue(QStringView value)
{
    QString text;
    if (!value.isEmpty() && value.front() == u'"' && value.back() == u'"')
        text = value.size() >= 2 ? value.mid(1, value.size() - 2).toString() : QString();
    else
        text = value.toString();
    text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    return text;
}
