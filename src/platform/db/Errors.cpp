/*
 * Builds the kind, object and message text of each TDbError. Each static factory pairs a
 * TDbFailure with the object that Object() reports and a Russian text made of a fixed head
 * followed by details. The helpers in the unnamed namespace give every factory the same layout:
 * names in double quotes, the statement on its own line after the label Запрос, a row-identifier
 * reason on a line of its own, and field lists joined by commas.
 */
#include "platform/db/Errors.h"

namespace vardel::db {

namespace {

// Wraps the name in double quotes as given, with nothing inside escaped. Every field, table,
// parameter and file named in a message goes through it.
std::string Quote(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The statement goes on a new line after the head, so the first line of each message built here is
// the head alone. With an empty sql the label still appears, which NotConnected avoids by not
// calling this.
std::string WithSql(std::string_view head, std::string_view sql)
{
    return std::string(head) + "\nЗапрос: " + std::string(sql);
}

// Adds a line with the text RowIdLackText gives for `why`, then a closing period. NotEditable,
// NoInsert and NoDelete append it after the statement line.
std::string Reason(TRowIdLack why) { return "\nПричина: " + std::string(RowIdLackText(why)) + "."; }

std::string List(const std::vector<std::string>& names)
{
    std::string out;
    // Joins the names with a comma and a space: {"Код", "Имя"} gives Код, Имя. FieldNotFound
    // handles an empty list itself and never passes one here.
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

} // namespace

// Gives a short fixed string for each kind, independent of the message text the factory builds.
std::string_view FailureName(TDbFailure failure)
{
    switch (failure) {
    case TDbFailure::dfConnectionString: return "строка подключения";
    case TDbFailure::dfProvider: return "поставщик данных";
    case TDbFailure::dfFileMissing: return "нет файла";
    case TDbFailure::dfNotAFile: return "не файл";
    case TDbFailure::dfNotSqlite: return "не база SQLite";
    case TDbFailure::dfCannotOpen: return "не открывается";
    case TDbFailure::dfFileExists: return "файл уже есть";
    case TDbFailure::dfCannotCreate: return "не создаётся";
    case TDbFailure::dfConversion: return "не преобразуется";
    case TDbFailure::dfNotConnected: return "нет соединения";
    case TDbFailure::dfStatement: return "ошибка запроса";
    case TDbFailure::dfEmptyStatement: return "пустой запрос";
    case TDbFailure::dfSeveralStatements: return "несколько операторов";
    case TDbFailure::dfParameterMissing: return "нет параметра";
    case TDbFailure::dfNothingInserted: return "ничего не добавлено";
    case TDbFailure::dfDatasetClosed: return "набор закрыт";
    case TDbFailure::dfDatasetEmpty: return "набор пуст";
    case TDbFailure::dfNoSuchRow: return "нет строки";
    case TDbFailure::dfNoSuchFieldIndex: return "нет поля с номером";
    case TDbFailure::dfFieldNotFound: return "нет поля";
    case TDbFailure::dfFieldValue: return "значение поля";
    case TDbFailure::dfFieldReadOnly: return "поле только для чтения";
    case TDbFailure::dfNotEditing: return "не в режиме изменения";
    case TDbFailure::dfNotEditable: return "набор не изменяется";
    case TDbFailure::dfNoInsert: return "строку не добавить";
    case TDbFailure::dfNoDelete: return "строку не удалить";
    }
    // Reached only for a value that matches no enumerator, such as one cast from an integer,
    // because every enumerator has its own case above.
    return "?";
}

TDbError TDbError::ConnectionString(std::string_view what, std::string_view connection)
{
    // The text is `what` followed directly by the connection string with no separator, so `what`
    // must end in its own punctuation or space. Object() is the connection string.
    return {TDbFailure::dfConnectionString, std::string(connection), std::string(what) + std::string(connection)};
}

TDbError TDbError::Provider(std::string_view provider, std::string_view connection)
{
    // Object() is the provider name alone, while the text also quotes the whole connection string.
    return {TDbFailure::dfProvider, std::string(provider),
            "Поставщик данных " + Quote(provider) +
                " не поддерживается (строка подключения: " + std::string(connection) + ")."};
}

TDbError TDbError::FileMissing(const std::filesystem::path& file)
{
    // Every file failure keeps file.string() as the object, so a caller can tell which path failed
    // without parsing the message.
    return {TDbFailure::dfFileMissing, file.string(), "Файл базы данных " + Quote(file.string()) + " не найден."};
}

TDbError TDbError::NotAFile(const std::filesystem::path& file)
{
    return {TDbFailure::dfNotAFile, file.string(), Quote(file.string()) + " не является файлом базы данных."};
}

TDbError TDbError::NotSqlite(const std::filesystem::path& file)
{
    return {TDbFailure::dfNotSqlite, file.string(),
            "Файл " + Quote(file.string()) + " не является базой данных SQLite."};
}

TDbError TDbError::CannotOpen(const std::filesystem::path& file, std::string_view reason)
{
    return {TDbFailure::dfCannotOpen, file.string(),
            "Не удалось открыть базу данных " + Quote(file.string()) + ": " + std::string(reason)};
}

TDbError TDbError::FileExists(const std::filesystem::path& file)
{
    return {TDbFailure::dfFileExists, file.string(), "Файл " + Quote(file.string()) + " уже существует."};
}

TDbError TDbError::CannotCreate(const std::filesystem::path& file, std::string_view reason)
{
    return {TDbFailure::dfCannotCreate, file.string(),
            "Не удалось создать базу данных " + Quote(file.string()) + ": " + std::string(reason)};
}

TDbError TDbError::Conversion(const std::filesystem::path& file, std::string_view reason)
{
    // The message names kTextCollation, the collation that DropModuleCollation strips, and puts
    // `reason` after a colon. Its last line says the file was left unchanged.
    return {TDbFailure::dfConversion, file.string(),
            "Не удалось обновить структуру базы данных " + Quote(file.string()) +
                " (убрать из описаний таблиц правило сравнения строк " + kTextCollation + "): " + std::string(reason) +
                "\nФайл оставлен без изменений."};
}

TDbError TDbError::NotConnected(std::string_view sql)
{
    const std::string head = "Соединение с базой данных не открыто.";
    // With an empty sql the message is the head alone; otherwise the statement follows, as WithSql
    // lays it out. Object() is the sql in both cases, even when it is empty.
    return {TDbFailure::dfNotConnected, std::string(sql), sql.empty() ? head : WithSql(head, sql)};
}

TDbError TDbError::Statement(std::string_view reason, std::string_view sql)
{
    return {TDbFailure::dfStatement, std::string(sql), WithSql("Ошибка базы данных: " + std::string(reason), sql)};
}

TDbError TDbError::EmptyStatement(std::string_view sql)
{
    return {TDbFailure::dfEmptyStatement, std::string(sql), WithSql("Пустой запрос.", sql)};
}

TDbError TDbError::SeveralStatements(std::string_view sql)
{
    return {TDbFailure::dfSeveralStatements, std::string(sql),
            WithSql("Текст запроса содержит больше одного оператора.", sql)};
}

TDbError TDbError::ParameterMissing(std::string_view parameter, std::string_view where, std::string_view sql)
{
    // This is not built with WithSql: the label is `where`, so a filter expression appears after
    // its own label instead of after Запрос. Object() is the parameter name.
    return {TDbFailure::dfParameterMissing, std::string(parameter),
            "Не задано значение параметра " + Quote(parameter) + ".\n" + std::string(where) + ": " + std::string(sql)};
}

TDbError TDbError::NothingInserted(std::string_view sql)
{
    return {TDbFailure::dfNothingInserted, std::string(sql), WithSql("Запрос не добавил ни одной строки.", sql)};
}

// Carries no statement and an empty object, since nothing about the closed dataset is passed in.
TDbError TDbError::DatasetClosed() { return {TDbFailure::dfDatasetClosed, {}, "Набор данных закрыт."}; }

TDbError TDbError::DatasetEmpty(std::string_view sql)
{
    return {TDbFailure::dfDatasetEmpty, std::string(sql), WithSql("Набор данных пуст.", sql)};
}

TDbError TDbError::NoSuchRow(int recNo, int count, std::string_view sql)
{
    // Object() is the row number as text. NoSuchRow(5, 3, sql) gives the head naming row 5, then
    // the statement line, then a line saying the set has 3 rows.
    return {TDbFailure::dfNoSuchRow, std::to_string(recNo),
            WithSql("Нет строки с номером " + std::to_string(recNo) + ".", sql) + "\nСтрок в наборе данных: " +
                std::to_string(count) + "."};
}

TDbError TDbError::NoSuchFieldIndex(int index, int count, std::string_view sql)
{
    // The last line states that field numbers start at 0, unlike RecNo, which counts from 1.
    return {TDbFailure::dfNoSuchFieldIndex, std::to_string(index),
            WithSql("Нет поля с номером " + std::to_string(index) + ".", sql) + "\nПолей в наборе данных: " +
                std::to_string(count) + " (номера с 0)."};
}

TDbError TDbError::FieldNotFound(std::string_view field, const std::vector<std::string>& fields, std::string_view sql)
{
    // An empty field list gets its own sentence instead of an empty enumeration.
    const std::string list =
        fields.empty() ? "\nВ наборе данных нет полей." : "\nПоля набора данных: " + List(fields) + ".";
    return {TDbFailure::dfFieldNotFound, std::string(field),
            WithSql("Поле " + Quote(field) + " не найдено.", sql) + list};
}

TDbError TDbError::FieldValue(std::string_view field, std::string_view reason)
{
    return {TDbFailure::dfFieldValue, std::string(field), "Поле " + Quote(field) + ": " + std::string(reason)};
}

TDbError TDbError::FieldReadOnly(std::string_view field, std::string_view table, std::string_view sql)
{
    // An empty table means the statement has no main table at all. Otherwise the text says the
    // field is not part of the named table.
    const std::string head =
        table.empty() ? "Поле " + Quote(field) + " нельзя изменить: у запроса нет основной таблицы."
                      : "Поле " + Quote(field) + " нельзя изменить: оно не относится к таблице " + Quote(table) + ".";
    return {TDbFailure::dfFieldReadOnly, std::string(field), WithSql(head, sql)};
}

TDbError TDbError::NotEditing(std::string_view sql)
{
    return {TDbFailure::dfNotEditing, std::string(sql), WithSql("Набор данных не находится в режиме изменения.", sql)};
}

TDbError TDbError::NotEditable(TRowIdLack why, std::string_view table, std::string_view sql)
{
    // Object() is the table name here and in NoDelete, but the statement in NoInsert.
    return {TDbFailure::dfNotEditable, std::string(table), WithSql("Набор данных нельзя изменить.", sql) + Reason(why)};
}

TDbError TDbError::NoInsert(TRowIdLack why, std::string_view sql)
{
    return {TDbFailure::dfNoInsert, std::string(sql),
            WithSql("В набор данных нельзя добавить строку.", sql) + Reason(why)};
}

TDbError TDbError::NoDelete(TRowIdLack why, std::string_view table, std::string_view sql)
{
    return {TDbFailure::dfNoDelete, std::string(table),
            WithSql("Из набора данных нельзя удалить строку.", sql) + Reason(why)};
}

} // namespace vardel::db
