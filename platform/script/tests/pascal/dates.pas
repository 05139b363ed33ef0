program Dates;
{$mode delphi}
uses SysUtils;

var
  d: TDateTime;
  y, m, dd, h, n, s, ms: Word;

begin
  d := EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 7, 9);
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', d));
  WriteLn(FormatDateTime('d.m.yy h:n:s', d));
  WriteLn(FormatDateTime('dddd, mmmm d, yyyy', d));
  WriteLn(FormatDateTime('ddd mmm', d));
  WriteLn(FormatDateTime('hh:mm', d));
  WriteLn(FormatDateTime('h:nn am/pm', d));
  WriteLn(FormatDateTime('"day" d "of" mmmm', d));
  WriteLn(FormatDateTime('yyyy/mm/dd', d));
  WriteLn(FloatToStr(EncodeDate(1899, 12, 30)) + ' ' + FloatToStr(EncodeDate(2000, 1, 1)) + ' ' + FloatToStr(EncodeTime(12, 0, 0, 0)));
  DecodeDate(d, y, m, dd);
  DecodeTime(d, h, n, s, ms);
  WriteLn(IntToStr(y) + ' ' + IntToStr(m) + ' ' + IntToStr(dd) + ' ' + IntToStr(h) + ' ' + IntToStr(n) + ' ' + IntToStr(s) + ' ' + IntToStr(ms));
  WriteLn(IntToStr(DayOfWeek(d)) + ' ' + IntToStr(DayOfWeek(EncodeDate(2024, 3, 3))));
  WriteLn(BoolToStr(IsLeapYear(2000), True) + ' ' + BoolToStr(IsLeapYear(1900), True) + ' ' + BoolToStr(IsLeapYear(2024), True));
  d := EncodeDate(2024, 12, 31) + 1;
  WriteLn(FormatDateTime('yyyy-mm-dd', d));
  d := EncodeDate(2024, 3, 1) - 1;
  WriteLn(FormatDateTime('yyyy-mm-dd', d));
  WriteLn(IntToStr(Trunc(EncodeDate(2024, 1, 1) - EncodeDate(2023, 1, 1))));
  d := EncodeDate(1850, 6, 15) + EncodeTime(6, 0, 0, 0);
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn', d));
  WriteLn(DateToStr(EncodeDate(2024, 2, 29)) + ' ' + TimeToStr(EncodeTime(8, 4, 2, 0)));
  WriteLn(FormatDateTime('c', EncodeDate(2024, 2, 29) + EncodeTime(8, 4, 2, 0)) + '|' + FormatDateTime('c', EncodeDate(2024, 2, 29)));
end.
