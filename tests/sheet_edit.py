# Edits a sheet as a player would in a spreadsheet: python3 sheet_edit.py BOOK.xlsx ROW:COLUMN=VALUE...
# ROW counts from 1 (the header), COLUMN is the header's name; a whole number is written as one.
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
header = [cell.value for cell in sheet[1]]
for edit in sys.argv[2:]:
    where, value = edit.split("=", 1)
    row, column = where.split(":")
    number = value.lstrip("-").isdigit()
    sheet.cell(row=int(row), column=header.index(column) + 1, value=int(value) if number else value)
book.save(sys.argv[1])
