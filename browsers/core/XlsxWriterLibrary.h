#pragma once
// The spreadsheet writer (libxlsxwriter), opened when the first .xlsx is
// exported, never at the program's start. The functions keep the library's
// names: xlsx::workbook_..., xlsx::worksheet_..., xlsx::format_...

#include "LazyLibrary.h"

#include <xlsxwriter.h>

namespace xlsx {

TLazyLibrary &library();

KVORIX_LAZY_FUNCTION(library, lxw_name_to_col)
KVORIX_LAZY_FUNCTION(library, lxw_strerror)
KVORIX_LAZY_FUNCTION(library, workbook_new_opt)
KVORIX_LAZY_FUNCTION(library, workbook_add_format)
KVORIX_LAZY_FUNCTION(library, workbook_add_worksheet)
KVORIX_LAZY_FUNCTION(library, workbook_close)
KVORIX_LAZY_FUNCTION(library, lxw_workbook_free)
KVORIX_LAZY_FUNCTION(library, format_set_bg_color)
KVORIX_LAZY_FUNCTION(library, format_set_bold)
KVORIX_LAZY_FUNCTION(library, format_set_font_color)
KVORIX_LAZY_FUNCTION(library, format_set_font_name)
KVORIX_LAZY_FUNCTION(library, format_set_font_size)
KVORIX_LAZY_FUNCTION(library, format_set_font_strikeout)
KVORIX_LAZY_FUNCTION(library, format_set_italic)
KVORIX_LAZY_FUNCTION(library, format_set_num_format)
KVORIX_LAZY_FUNCTION(library, format_set_pattern)
KVORIX_LAZY_FUNCTION(library, format_set_underline)
KVORIX_LAZY_FUNCTION(library, worksheet_set_column)
KVORIX_LAZY_FUNCTION(library, worksheet_set_column_pixels)
KVORIX_LAZY_FUNCTION(library, worksheet_write_blank)
KVORIX_LAZY_FUNCTION(library, worksheet_write_boolean)
KVORIX_LAZY_FUNCTION(library, worksheet_write_number)
KVORIX_LAZY_FUNCTION(library, worksheet_write_string)

} // namespace xlsx
