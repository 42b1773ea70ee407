/*
 * Write turns a report table into a workbook with one sheet: the title, the column titles, the
 * rows and, if there are any, the totals. Figures are stored as numbers with a display format, so
 * a spreadsheet can compute with them. The file is produced when the workbook is closed, and the
 * outcome is returned as an error text, empty on success.
 */
#include "XlsxExport.h"

#include <QFile>
#include <xlsxwriter.h>

namespace XlsxExport {

namespace {

// A sheet's name: at most 31 characters, none of []:*?/\ .
QByteArray SheetName(const QString& title)
{
    QString name = title;
    for (QChar c : QStringLiteral("[]:*?/\\"))
        name.replace(c, QLatin1Char(' '));
    // Trimmed before the cut, so leading spaces do not use up the 31 characters.
    name = name.trimmed().left(31);
    return (name.isEmpty() ? QStringLiteral("Sheet1") : name).toUtf8();
}

void WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const TReportCell& cell, lxw_format* text,
               lxw_format* duration, lxw_format* share)
{
    switch (cell.CellKind) {
    case TReportCell::Kind::Count:
        worksheet_write_number(sheet, row, col, cell.Value, text);
        break;
    case TReportCell::Kind::Seconds:
        // Spreadsheets count time in days: 5400 seconds become 0.0625, shown as 1:30:00.
        worksheet_write_number(sheet, row, col, cell.Value / 86400.0, duration);
        break;
    case TReportCell::Kind::Share:
        worksheet_write_number(sheet, row, col, cell.Value, share);
        break;
    case TReportCell::Kind::Text:
        // Empty text leaves the cell blank.
        if (!cell.Text.isEmpty())
            worksheet_write_string(sheet, row, col, cell.Text.toUtf8().constData(), text);
        break;
    }
}

} // namespace

QString Write(const QString& path, const TReportTable& table)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        return QStringLiteral("cannot create the workbook");
    lxw_worksheet* sheet = workbook_add_worksheet(book, SheetName(table.Title).constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* duration = workbook_add_format(book);
    // The brackets let hours run past 24: 1.125 days show as 27:00:00, not 3:00:00.
    format_set_num_format(duration, "[h]:mm:ss");
    lxw_format* share = workbook_add_format(book);
    // The percent format multiplies by 100 itself, so the share is written as it is: 0.853 shows
    // as 85.3%.
    format_set_num_format(share, "0.0%");
    lxw_format* boldDuration = workbook_add_format(book);
    format_set_bold(boldDuration);
    format_set_num_format(boldDuration, "[h]:mm:ss");
    lxw_format* boldShare = workbook_add_format(book);
    format_set_bold(boldShare);
    format_set_num_format(boldShare, "0.0%");

    lxw_row_t row = 0;
    worksheet_write_string(sheet, row++, 0, table.Title.toUtf8().constData(), bold);
    for (int c = 0; c < table.Columns.size(); ++c) {
        worksheet_write_string(sheet, row, lxw_col_t(c), table.Columns[c].toUtf8().constData(), bold);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), c == 1 ? 24 : 14, nullptr);
    }
    ++row;
    for (const auto& cells : table.Rows) {
        for (size_t c = 0; c < cells.size(); ++c)
            WriteCell(sheet, row, lxw_col_t(c), cells[c], nullptr, duration, share);
        ++row;
    }
    // Formats belong to whole cells, so bold totals need their own bold variants of the duration
    // and share formats.
    for (size_t c = 0; c < table.Totals.size(); ++c)
        WriteCell(sheet, row, lxw_col_t(c), table.Totals[c], bold, boldDuration, boldShare);

    // Closing writes the file and frees the workbook with its sheet and formats, so none of these
    // pointers may be used afterwards.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(error));
    return QString();
}

} // namespace XlsxExport
