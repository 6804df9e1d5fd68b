#!/usr/bin/python3
"""Writes the .xls workbooks of the spreadsheet tests with xlwt (BIFF8) into the folder given.

badges.xls   sheet "Badges": names with u-umlaut and euro sign, a blank header name, integers,
             doubles, a date, a date-time, a time, empty cells; sheet "Second Sheet"; sheet
             "Many" with 4,000 distinct strings (the shared string table spans several records).
omega.xls    sheet "Badges" holding a Greek capital omega, which Windows-1252 cannot hold.
"""
import datetime
import os
import sys

import xlwt


def badges(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Badges")
    date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    moment = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS")
    clock = xlwt.easyxf(num_format_str="HH:MM:SS")
    header = ["Name", "", "Id", "Number", "Price", "Day", "Moment", "Clock"]
    for column, name in enumerate(header):
        if name:
            sheet.write(0, column, name)
    sheet.write(1, 0, "J\u00fcrgen \u20ac")
    sheet.write(1, 2, "00A1B2C3")
    sheet.write(1, 3, 42)
    sheet.write(1, 4, 3.25)
    sheet.write(1, 5, datetime.date(2024, 3, 1), date)
    sheet.write(1, 6, datetime.datetime(2024, 3, 1, 10, 30, 15), moment)
    sheet.write(1, 7, datetime.time(8, 5, 9), clock)
    sheet.write(2, 0, "Ann")
    sheet.write(2, 3, -7)
    sheet.write(2, 4, 0.1)
    sheet.write(3, 0, "Last")
    sheet.write(3, 7, "end")
    second = book.add_sheet("Second Sheet")
    second.write(0, 0, "Code")
    second.write(1, 0, "x1")
    many = book.add_sheet("Many")
    many.write(0, 0, "Text")
    for row in range(1, 4001):
        many.write(row, 0, "string %04d" % row)
    book.save(path)


def omega(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Badges")
    sheet.write(0, 0, "Name")
    sheet.write(1, 0, "\u03a9")
    book.save(path)


if __name__ == "__main__":
    folder = sys.argv[1]
    badges(os.path.join(folder, "badges.xls"))
    omega(os.path.join(folder, "omega.xls"))
